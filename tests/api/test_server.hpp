// The real HTTP server on a free loopback port, in-process, over a temporary
// data folder (APPDATA and LOCALAPPDATA point into it), plus a raw HTTP/1.1
// client so tests control every byte that is sent.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "api/app_state.hpp"
#include "api/http_server.hpp"
#include "platform/sockets.hpp"
#include "api/routes.hpp"
#include "support/access.hpp"
#include "support/scoped_env.hpp"
#include "unit/store_fixtures.hpp"
#include "updater/update_key.hpp"

namespace cq::test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    int status = 0;
    HeaderList headers;  // in the order received
    std::string body;
    // The value of a header (case-insensitive name), nullopt when absent.
    std::optional<std::string> header(std::string_view name) const;
};

// One client connection; requests on it share the connection (keep-alive).
// Requests carry the connection token known for the port (support/access.hpp):
// request() adds its header unless `headers` names a Cookie or Authorization,
// and send_raw() adds it after the request line of bytes that start a
// request without either.
class Connection {
public:
    // A reply that takes longer than `timeout_seconds` to come fails the request.
    explicit Connection(int port, int timeout_seconds = 10);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void send_raw(std::string_view bytes);
    // Reads one response; `head` for the answer to a HEAD request (no body).
    HttpReply read_reply(bool head = false);
    // Sends a request with Host 127.0.0.1:port (unless `headers` has one) and
    // Content-Length when there is a body, and reads the answer.
    HttpReply request(const std::string& method, const std::string& target, const std::string& body = {},
                      const HeaderList& headers = {});
    // True when the server closed the connection.
    bool closed_by_peer();
    // From now on, requests go without the token (as another user's would).
    Connection& without_token() {
        send_token_ = false;
        return *this;
    }

private:
    platform::socket_handle fd_ = platform::no_socket;
    int port_;
    bool send_token_ = true;
    std::string buffered_;
};

class TestServer {
public:
    explicit TestServer(std::span<const Route> table = route_table(), ServerLimits limits = {1 << 20, 1});
    ~TestServer();

    int port() const { return server_.port(); }
    AppState& state() { return *state_; }
    const std::filesystem::path& dir() const { return tmp_.path; }
    std::filesystem::path crash_log() const { return tmp_.path / "Copperquill" / "crash.log"; }

    // A request on a fresh connection, with the token's cookie.
    HttpReply request(const std::string& method, const std::string& target, const std::string& body = {},
                      const HeaderList& headers = {});
    // The same without the token (another user, another program).
    HttpReply request_without_token(const std::string& method, const std::string& target, const std::string& body = {},
                                    const HeaderList& headers = {});

    // The address that opens the page, with the token the server made.
    std::string page_address() const;
    // The cookie the page's address set ("copperquill-PORT=…"), as requests send it.
    const std::string& cookie() const { return cookie_; }

private:
    TempDir tmp_;
    ScopedEnv env_;
    std::unique_ptr<AppState> state_;
    UpdaterStatus updater_{release_update_key()};  // the server never checks for updates
    std::unique_ptr<Context> ctx_;
    HttpServer server_;
    std::thread thread_;
    std::string cookie_;
};

}  // namespace cq::test
