// How the tests get into a running program's books: as a user does, with the
// connection token the program made when it started. A test that starts the
// program reads it from the address line the program printed
// (headless_address in support/program.hpp); a test server in-process opens
// the page's ?token= address and keeps the cookie it sets (TestServer). Each
// is remembered here for its port, and every request a test's Connection
// sends to that port carries it, unless the request brings a Cookie or an
// Authorization header of its own or the connection was made without_token().
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace cq::test {

// A header that proves the token: ("Authorization", "Bearer …") or ("Cookie", "name=…").
using AccessHeader = std::pair<std::string, std::string>;

namespace detail {
struct AccessBook {
    std::mutex mutex;
    std::map<int, AccessHeader> by_port;
};
inline AccessBook& access_book() {
    static AccessBook book;
    return book;
}
}  // namespace detail

// Remembers how requests to `port` prove the token (the latest one counts).
inline void remember_access(int port, AccessHeader header) {
    auto& book = detail::access_book();
    std::lock_guard lock(book.mutex);
    book.by_port[port] = std::move(header);
}

// The token read from a printed address, sent as a program other than a browser sends it.
inline void remember_token(int port, const std::string& token) {
    remember_access(port, {"Authorization", "Bearer " + token});
}

// What requests to `port` carry; nullopt when nothing is known for it.
inline std::optional<AccessHeader> access_header(int port) {
    auto& book = detail::access_book();
    std::lock_guard lock(book.mutex);
    const auto it = book.by_port.find(port);
    if (it == book.by_port.end()) return std::nullopt;
    return it->second;
}

}  // namespace cq::test
