// Who may use the books: only a caller that holds the secret this run of the
// program made when it started (the connection token). The address the
// program opens in its window, prints in headless mode and hands to the
// browser from a second start carries it as `?token=`; opening that address
// keeps it in a cookie for this port (HttpOnly, SameSite=Strict) and moves
// the browser on to the same address without it, so it stays out of the
// address bar. Programs other than a browser send it as
// "Authorization: Bearer <token>".
//
// What needs it: every path under /api/ (401 and nothing done without it),
// and the page itself ("/", "/index.html"), which without it is a short page
// telling how to open the program. The page's script modules, style sheet,
// icons and fonts hold no data and are served to anyone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/http_types.hpp"

namespace cq {

// A new connection token: 32 bytes of the system's random source, as 64
// lower-case hex digits. Throws std::runtime_error when the source fails
// (the program must not run unguarded).
std::string new_access_token();

// Whether two texts are equal, in time that depends on their lengths alone
// (not on where they first differ).
bool same_secret(std::string_view a, std::string_view b);

// The cookie that holds the token: named for the port, because browsers
// share cookies between the ports of one host.
std::string access_cookie_name(int port);

// "http://127.0.0.1:PORT/?token=TOKEN": the address that opens the page.
std::string page_address(int port, std::string_view token);

// What a request carries that may prove it holds the token.
struct AccessCredentials {
    std::string_view cookies;        // the Cookie header(s), "a=b; c=d"
    std::string_view authorization;  // the Authorization header
};

enum class Access {
    allowed,  // on its way to the route table
    land,     // the page opened with the right ?token=: keep it, move on without it (200)
    refuse,   // an API request without the token: 401
    explain,  // the page without the token: how to open the program
};

// The decision for one request (path decoded, query as sent).
Access decide_access(std::string_view path, std::string_view query, const AccessCredentials& sent,
                     std::string_view token, int port);

// The answers for land, refuse and explain.
Response landing_answer(std::string_view path, std::string_view query, std::string_view token, int port);
Response refused_answer();
Response explaining_answer();

}  // namespace cq
