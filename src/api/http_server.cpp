// The only file that includes the HTTP component (cpp-httplib). Its own
// routing never applies: a pre-routing hook answers every request that carries
// no body, and the requests that may carry one (POST, PUT, PATCH, DELETE) are
// pinned to one catch-all handler that reads the body itself and then goes
// through the same dispatch().
#include "api/http_server.hpp"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "app/crash_log.hpp"
#include "app/failure.hpp"

namespace cq {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// httplib::Server with access to its listening socket.
class ListeningServer : public httplib::Server {
public:
    int listening_socket() const { return svr_sock_; }
};

// Live connection threads, so stop() can wait until none is left.
class ConnectionCount {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ++live_;
    }
    void done() {
        std::lock_guard lock(mutex_);
        if (--live_ == 0) idle_.notify_all();
    }
    void wait_idle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return live_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int live_ = 0;
};

// Every accepted connection gets a thread of its own, with no fixed limit, so a
// slow request (a restore, a sync) never holds up the others. Requests on one
// kept-alive connection are handled in turn on its thread, as HTTP/1.1 requires.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    explicit ThreadPerConnection(ConnectionCount& count) : count_(count) {}

    void enqueue(std::function<void()> fn) override {
        count_.add();
        auto work = [&count = count_, fn = std::move(fn)] {
            try {
                fn();
            } catch (...) {
                write_crash_log("Connection failed: " + failure_report(std::current_exception()));
            }
            count.done();
        };
        try {
            std::thread(work).detach();
        } catch (const std::system_error&) {
            work();  // no thread to be had: serve this connection on the accepting thread
        }
    }

    void shutdown() override { count_.wait_idle(); }

private:
    ConnectionCount& count_;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool is_local_authority(const std::string& value, std::string_view scheme, int port) {
    const std::string v = lower(value), suffix = ":" + std::to_string(port);
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (v == std::string(scheme) + std::string(host) + suffix) return true;
    }
    return false;
}

// Requests a page on another site could make the browser send: a Host that is
// not ours (DNS rebinding) or a changing request from another origin.
std::optional<Response> refuse_foreign(const httplib::Request& req, int port) {
    if (req.get_header_value_count("Host") != 1 ||
        !is_local_authority(req.get_header_value("Host"), "", port)) {
        return Response::error(403, "Host not allowed");
    }
    if ((req.method == "POST" || req.method == "DELETE") && req.has_header("Origin") &&
        (req.get_header_value_count("Origin") != 1 ||
         !is_local_authority(req.get_header_value("Origin"), "http://", port))) {
        return Response::error(403, "Origin not allowed");
    }
    return std::nullopt;
}

// Methods whose body httplib reads (it never reads one for the others).
bool takes_body(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

bool declares_body(const httplib::Request& req) {
    return req.has_header("Content-Length") ||
           lower(req.get_header_value("Transfer-Encoding")) == "chunked";
}

Request to_request(const httplib::Request& in, std::string body) {
    Request r;
    r.method = in.method;
    r.target = in.target;
    const auto q = r.target.find('?');
    r.path = r.target.substr(0, q);
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    r.body = std::move(body);
    return r;
}

void send(httplib::Response& out, Response in) {
    out.status = in.status;
    out.headers.clear();
    for (auto& [name, value] : in.headers) out.set_header(name, value);
    out.body = std::move(in.body);
}

// The message of an answer httplib made on its own (a malformed request, an
// oversized body or URI, a bad Range header).
Response component_error(const httplib::Request& req, int status) {
    static const char* const known[] = {"GET", "HEAD", "POST", "PUT", "DELETE",
                                        "CONNECT", "OPTIONS", "TRACE", "PATCH"};
    const bool unknown_method =
        !req.method.empty() && std::find(std::begin(known), std::end(known), req.method) == std::end(known);
    // httplib refuses methods it does not know as malformed; ours is the same
    // Not Found that every unrouted method gets.
    if ((status == 400 && unknown_method) || status == 404) return Response::error(404, "Not Found");
    switch (status) {
        case 400: return Response::error(400, "Bad Request");
        case 413: return Response::error(413, "Request body too large");
        case 414: return Response::error(414, "Request target too long");
        case 416: return Response::error(416, "Range Not Satisfiable");
        default: return Response::error(status, "Request failed");
    }
}

}  // namespace

struct HttpServer::Impl {
    ServerLimits limits;
    ListeningServer server;
    ConnectionCount connections;
    std::atomic<int> port{0};
    std::atomic<bool> run_started{false}, run_ended{false};

    Response answer(Context& ctx, std::span<const Route> table, const httplib::Request& req,
                    std::string body) {
        if (auto refused = refuse_foreign(req, port)) return std::move(*refused);
        return dispatch(ctx, to_request(req, std::move(body)), table);
    }

    void answer_with_body(Context& ctx, std::span<const Route> table, const httplib::Request& req,
                          httplib::Response& res, const httplib::ContentReader& reader) {
        auto refused = refuse_foreign(req, port);
        std::string body;
        bool too_large = false, read_ok = true;
        // Without Content-Length or chunking the request has no body (httplib
        // would otherwise wait for the client to close the connection).
        if (declares_body(req)) {
            read_ok = reader([&](const char* data, std::size_t n) {
                // A refused or oversized body is still read to its end and
                // dropped, so the connection stays in step for the next request.
                if (refused || too_large) return true;
                if (n > limits.max_body - body.size()) {
                    too_large = true;
                    std::string().swap(body);
                    return true;
                }
                body.append(data, n);
                return true;
            });
        }
        if (refused) return send(res, std::move(*refused));
        // httplib itself answers 413 to a Content-Length over the cap.
        if (too_large || res.status == 413) return send(res, component_error(req, 413));
        if (!read_ok) return send(res, Response::error(400, "Could not read the request body"));
        send(res, dispatch(ctx, to_request(req, std::move(body)), table));
    }

    void install(Context& ctx, std::span<const Route> table) {
        using httplib::Server;
        server.set_pre_routing_handler([this, &ctx, table](const httplib::Request& req,
                                                           httplib::Response& res) {
            // httplib passes its own, non-const request object; adjusting it
            // here is how its extras are switched off: the bytes are served as
            // they are (no per-request compression on a loopback link, no
            // partial ranges of JSON or pages).
            auto& own = const_cast<httplib::Request&>(req);
            own.ranges.clear();
            own.headers.erase("Accept-Encoding");
            if (takes_body(req.method)) {
                own.path = "/";  // reaches the catch-all below; the real target stays in req.target
                return Server::HandlerResponse::Unhandled;
            }
            send(res, answer(ctx, table, req, {}));
            return Server::HandlerResponse::Handled;
        });
        auto with_body = [this, &ctx, table](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& reader) {
            answer_with_body(ctx, table, req, res, reader);
        };
        server.Post("/", with_body);
        server.Put("/", with_body);
        server.Patch("/", with_body);
        server.Delete("/", with_body);

        server.set_error_handler(Server::HandlerWithResponse(
            [](const httplib::Request& req, httplib::Response& res) {
                if (!res.body.empty()) return Server::HandlerResponse::Unhandled;  // one of ours
                send(res, component_error(req, res.status));
                return Server::HandlerResponse::Handled;
            }));
        server.set_exception_handler([](const httplib::Request& req, httplib::Response& res,
                                        std::exception_ptr failure) {
            write_crash_log("Request " + req.method + " " + req.target +
                            " failed: " + failure_report(failure));
            send(res, Response::error(500, "Internal Server Error"));
        });
    }
};

HttpServer::HttpServer(ServerLimits limits) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    auto& s = impl_->server;
    // httplib's default sets SO_REUSEPORT, which lets a second process bind a
    // port that is in use and share its connections. SO_REUSEADDR only allows
    // re-binding over connections left in TIME_WAIT.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Answers go out as a header write and a body write; with Nagle's algorithm
    // the body waits for the client's delayed ACK of the headers (40 ms on
    // Linux), which capped a kept-alive connection at about 25 answers a second.
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(limits.max_body);
    s.set_keep_alive_max_count(100);
    s.set_keep_alive_timeout(limits.keep_alive_seconds);
    s.new_task_queue = [impl = impl_.get()] { return new ThreadPerConnection(impl->connections); };
}

HttpServer::~HttpServer() {
    // httplib closes its socket only when a running server stops.
    if (!impl_->run_started && impl_->server.listening_socket() >= 0) {
        ::close(impl_->server.listening_socket());
    }
}

std::optional<std::string> HttpServer::bind(int port) {
    auto& s = impl_->server;
    errno = 0;
    const int bound = port == 0 ? s.bind_to_any_port(kLoopback)
                                : (s.bind_to_port(kLoopback, port) ? port : -1);
    if (bound < 0) {
        const int err = errno;
        return err ? std::system_category().message(err) : std::string("unknown error");
    }
    impl_->port = bound;
    // Clients that connect before the server thread runs wait in the backlog;
    // httplib's is only 5 deep.
    ::listen(s.listening_socket(), SOMAXCONN);
    return std::nullopt;
}

int HttpServer::port() const { return impl_->port; }

void HttpServer::run(Context& ctx, std::span<const Route> table) {
    impl_->install(ctx, table);
    impl_->run_started = true;
    impl_->server.listen_after_bind();
    impl_->run_ended = true;
}

void HttpServer::stop() {
    // stop() only acts on a running server: wait for run() to get there.
    while (impl_->run_started && !impl_->run_ended && !impl_->server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    impl_->server.stop();
}

std::optional<std::string> bind_startup_port(HttpServer& server, std::optional<int> custom_port,
                                             int first, int count) {
    if (custom_port) {
        if (auto err = server.bind(*custom_port)) {
            return "Could not bind to custom port " + std::to_string(*custom_port) + ": " + *err;
        }
        return std::nullopt;
    }
    for (int port = first; port < first + count; ++port) {
        if (!server.bind(port)) return std::nullopt;
    }
    if (auto err = server.bind(0)) return "Could not bind to any available port: " + *err;
    return std::nullopt;
}

}  // namespace cq
