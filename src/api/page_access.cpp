#include "api/page_access.hpp"

#include <stdexcept>

#include "api/query_params.hpp"
#include "platform/random.hpp"

namespace cq {

namespace {

constexpr std::size_t kTokenBytes = 32;

bool is_api_path(std::string_view path) { return path == "/api" || path.starts_with("/api/"); }
bool is_page_path(std::string_view path) { return path == "/" || path == "/index.html"; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether any cookie of that name holds the token (a browser may send two of
// one name, set for different paths).
bool cookie_holds(std::string_view cookies, std::string_view name, std::string_view token) {
    bool found = false;
    while (!cookies.empty()) {
        const std::size_t end = cookies.find_first_of(";,");
        const std::string_view pair = trim(cookies.substr(0, end));
        cookies = end == std::string_view::npos ? std::string_view() : cookies.substr(end + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos || trim(pair.substr(0, eq)) != name) continue;
        std::string_view value = trim(pair.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        found = same_secret(value, token) || found;
    }
    return found;
}

bool bearer_holds(std::string_view authorization, std::string_view token) {
    authorization = trim(authorization);
    const std::size_t space = authorization.find(' ');
    if (space != 6) return false;
    std::string scheme(authorization.substr(0, space));
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "bearer" && same_secret(trim(authorization.substr(space + 1)), token);
}

// The query without its token parts, for the address the landing moves on to.
std::string query_without_token(std::string_view query) {
    std::string kept;
    for (;;) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        const std::string_view name = part.substr(0, part.find('='));
        if (!part.empty() && decode_query_component(name) != "token") {
            if (!kept.empty()) kept += '&';
            kept += part;
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return kept;
}

}  // namespace

std::string new_access_token() {
    unsigned char bytes[kTokenBytes];
    if (!platform::fill_random(bytes, sizeof bytes))
        throw std::runtime_error("the system's random source failed: no connection token can be made");
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    token.reserve(2 * kTokenBytes);
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 0xF];
    }
    return token;
}

bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

std::string access_cookie_name(int port) { return "copperquill-" + std::to_string(port); }

std::string page_address(int port, std::string_view token) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + std::string(token);
}

Access decide_access(std::string_view path, std::string_view query, const AccessCredentials& sent,
                     std::string_view token, int port) {
    const bool api = is_api_path(path), page = is_page_path(path);
    if (!api && !page) return Access::allowed;
    // An empty token would match an empty credential: never let one through.
    const bool holds = !token.empty() && (cookie_holds(sent.cookies, access_cookie_name(port), token) ||
                                          bearer_holds(sent.authorization, token));
    if (api) return holds ? Access::allowed : Access::refuse;
    std::optional<std::string> offered;
    try {
        offered = query_param(query, "token");
    } catch (const Failure&) {
        return Access::explain;  // a token that does not even decode
    }
    if (offered) return !token.empty() && same_secret(*offered, token) ? Access::land : Access::explain;
    return holds ? Access::allowed : Access::explain;
}

Response landing_answer(std::string_view path, std::string_view query, std::string_view token, int port) {
    // A page that moves on by itself rather than an HTTP redirect: a redirect
    // keeps the site that started the navigation (another program, a file
    // opened in the browser), so the browser would hold back the SameSite=Strict
    // cookie on the next request; the page's own move comes from this origin.
    const std::string rest = query_without_token(query);
    std::string target(path);
    if (!rest.empty()) target += "?" + rest;
    std::string escaped;
    for (char c : target) {
        if (c == '&') escaped += "&amp;";
        else if (c == '"') escaped += "&quot;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped += c;
    }
    Response r;
    r.status = 200;
    r.headers = {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Cache-Control", "no-store"},
        {"Set-Cookie", access_cookie_name(port) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict"},
        // The address held the token: it goes to no other site.
        {"Referrer-Policy", "no-referrer"}};
    r.body =
        "<!DOCTYPE html>\n<html lang=\"en-IN\"><head><meta charset=\"utf-8\"><title>Copperquill</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=" +
        escaped +
        "\"></head><body>"
        "<p><a href=\"" +
        escaped + "\">Open Copperquill</a></p></body></html>\n";
    return r;
}

Response refused_answer() {
    Response r =
        Response::error(401,
                        "This request does not carry Copperquill's connection token. Open Copperquill from its "
                        "window, or in a browser at the address it printed when it started.");
    r.headers.emplace_back("WWW-Authenticate", "Bearer");
    return r;
}

Response explaining_answer() {
    Response r;
    r.status = 401;
    r.headers = {
        {"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}, {"WWW-Authenticate", "Bearer"}};
    r.body =
        "<!DOCTYPE html>\n<html lang=\"en-IN\"><head><meta charset=\"utf-8\"><title>Copperquill</title>"
        "<style>body{font-family:system-ui,sans-serif;max-width:36em;margin:4em auto;padding:0 1em;"
        "line-height:1.5;color:#1f2937}code{background:#f3f4f6;padding:0 .25em}</style></head><body>"
        "<h1>Open Copperquill from its own address</h1>"
        "<p>This address needs the key Copperquill makes each time it starts, so that no other program or user "
        "on this computer can read or change your books.</p>"
        "<ul><li>Start Copperquill from its icon: it opens its own window. Starting it again while it runs opens "
        "this page in your browser with the key.</li>"
        "<li>Started with <code>--headless</code>, it prints the full address to open, such as "
        "<code>http://127.0.0.1:19280/?token=&hellip;</code>. Copy that whole line into the browser.</li></ul>"
        "<p>If Copperquill was restarted, the earlier address no longer opens it: use the new one.</p>"
        "</body></html>\n";
    return r;
}

}  // namespace cq
