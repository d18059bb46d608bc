// The loopback HTTP server: binds 127.0.0.1, runs one thread per connection and
// answers every request through dispatch(). Nothing outside this module sees
// the HTTP component's types.
//
// Hardening for a server any local web page could reach:
//  * the Host header must be 127.0.0.1:PORT, localhost:PORT or [::1]:PORT
//    (blocks DNS-rebinding pages), else 403;
//  * a POST or DELETE carrying an Origin header must come from one of those
//    origins (blocks cross-site form posts), else 403;
//  * a request the browser marks "Sec-Fetch-Site: cross-site" (an image,
//    script or form of another site) is refused with 403, whatever its method,
//    except opening the page itself (a top-level navigation to "/"), which
//    without the connection token shows only how to open the program;
//  * request bodies are capped by route (413): a restore takes a whole store,
//    every other route a record; the bodies being received at once share one
//    budget (503 beyond it); two different Content-Length headers are refused
//    (400) and the connection closed;
//  * every API request must carry the connection token this server made when
//    it was created, else 401 (api/page_access.hpp); the page without it is
//    a short page telling how to open the program.
//
// Connections cannot hold the server: one thread watches every connection
// until its request line and headers have arrived (within a deadline), and
// only then does a thread serve it, so slow or idle clients take no thread
// from the page. A body must keep up a minimum rate, and so must a client
// taking its answer, else the connection is closed. At most `max_connections`
// requests are served at once; heavy ones (whole lists, reports, backups:
// Weight in routes.hpp, told from the request line before a thread is taken)
// never take the last `reserved_for_light` threads, so the page's own files
// and small reads are answered under any flood of them. Up to `max_waiting`
// more of each weight wait for a thread they may take, and any beyond get 503
// at once (api/serving_threads.hpp). When the last heavy answer in flight has
// been sent, the memory it took goes back to the system. The accepting thread
// never serves a connection itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "api/routes.hpp"

namespace cq {

struct ServerLimits {
    std::size_t max_body = std::size_t{512} << 20;  // bytes, a restore (a whole store)
    int keep_alive_seconds = 5;                     // idle time before a kept connection closes
    // From the start of a request to the end of its headers; also the grace
    // period of a body, and the longest wait for one write to proceed.
    std::chrono::milliseconds header_timeout{10000};
    std::size_t min_body_rate = 64 * 1024;   // bytes per second a body keeps up after the grace
    int max_connections = 64;                // connections served at once (one thread each)
    int max_waiting = 64;                    // accepted connections waiting for a thread
    std::size_t min_write_rate = 64 * 1024;  // bytes per second a client takes its answer at, after the grace
    int max_pending = 512;                   // connections waiting for their next request's headers
    std::size_t max_record_body = std::size_t{4} << 20;  // bytes, every route but a restore
    std::size_t body_budget = std::size_t{640} << 20;    // bytes of all bodies being received at once
    int reserved_for_light = 16;                         // of max_connections, threads heavy requests never take
};

class HttpServer {
public:
    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens on 127.0.0.1:`port` (0: the system picks one).
    // nullopt on success, otherwise the system's error text.
    std::optional<std::string> bind(int port);
    // The bound port (0 before a successful bind).
    int port() const;
    // The connection token, made when the server was created (page_access.hpp).
    const std::string& access_token() const;

    // Serves until stop() or a failure of the listening socket; blocks.
    void run(Context& ctx, std::span<const Route> table = route_table());
    // Stops accepting, then waits for the open connections to finish.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The start-up port rule: a custom port is bound or the start-up fails; without
// one, the first free port of [first, first + count) and else one the system
// picks. nullopt on success, else the text of the fatal start-up error.
inline constexpr int kFirstDefaultPort = 19280;
inline constexpr int kDefaultPortCount = 40;
std::optional<std::string> bind_startup_port(HttpServer& server, std::optional<int> custom_port,
                                             int first = kFirstDefaultPort, int count = kDefaultPortCount);

}  // namespace cq
