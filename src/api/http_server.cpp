// The only file that includes the HTTP component (cpp-httplib). Its own
// routing never applies: a pre-routing hook answers every request that carries
// no body, and the requests that may carry one (POST, PUT, PATCH, DELETE) are
// pinned to one catch-all handler that reads the body itself and then goes
// through the same dispatch().
#include "api/http_server.hpp"

#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/crash_log.hpp"
#include "platform/failure.hpp"

namespace cq {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
using Clock = std::chrono::steady_clock;

// A complete answer written straight to a socket, for the connections that
// never reach httplib's request handling (refused for want of a thread, or
// failed inside it).
std::string raw_answer(const Response& r) {
    const char* reason = r.status == 503 ? "Service Unavailable" : "Internal Server Error";
    std::string text = "HTTP/1.1 " + std::to_string(r.status) + " " + reason + "\r\n";
    for (const auto& [name, value] : r.headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + r.body;
}

// One connection's socket as httplib reads and writes it, with the deadlines
// httplib itself does not keep: its own time-outs apply to each read, so a
// client sending a byte now and then could hold a connection for ever.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, const ServerLimits& limits, const std::atomic<bool>& stopping)
        : sock_(sock), limits_(limits), stopping_(stopping) {}

    // A new request: its line and headers are due within the header time-out.
    void start_request() {
        phase_ = Phase::headers;
        phase_start_ = Clock::now();
    }
    // Headers read; the body (if any) keeps up the minimum rate after a grace period.
    void start_body() {
        phase_ = Phase::body;
        phase_start_ = Clock::now();
        body_bytes_ = 0;
    }
    // Nothing more is read for this request.
    void end_of_reading() { phase_ = Phase::answering; }

    // Waits up to `idle` for the next request on a kept connection.
    bool next_request_arrives(std::chrono::milliseconds idle) {
        if (off_ < len_) return true;
        return wait(POLLIN, Clock::now() + idle);
    }

    bool expired() const { return expired_; }
    void close_after_answer() { close_ = true; }
    bool must_close() const { return close_ || expired_; }

    bool is_readable() const override { return off_ < len_ || wait(POLLIN, read_deadline()); }
    bool is_writable() const override { return wait(POLLOUT, Clock::now() + limits_.header_timeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (off_ == len_) {
            if (!wait(POLLIN, read_deadline())) {
                expired_ = true;
                return -1;
            }
            ssize_t n;
            do {
                n = ::recv(sock_, buf_, sizeof buf_, 0);
            } while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            off_ = 0;
            len_ = static_cast<std::size_t>(n);
            if (phase_ == Phase::body) body_bytes_ += len_;
        }
        const std::size_t n = std::min(size, len_ - off_);
        std::memcpy(ptr, buf_ + off_, n);
        off_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!wait(POLLOUT, Clock::now() + limits_.header_timeout)) return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(::getsockname, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    enum class Phase { headers, body, answering };

    Clock::time_point read_deadline() const {
        switch (phase_) {
            case Phase::headers: return phase_start_ + limits_.header_timeout;
            case Phase::body: {
                const auto allowed = std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(body_bytes_) /
                                                  static_cast<double>(std::max<std::size_t>(limits_.min_body_rate, 1))));
                return phase_start_ + limits_.header_timeout + allowed;
            }
            case Phase::answering: break;
        }
        return Clock::now() + limits_.header_timeout;
    }

    // Polls in short slices so a stopping server is noticed.
    bool wait(short events, Clock::time_point until) const {
        for (;;) {
            if (stopping_) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{sock_, events, 0};
            const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
    }

    template <class Get>
    void address_of(Get get, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = -1;
        if (get(sock_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET) return;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        char text[INET_ADDRSTRLEN];
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) ip = text;
        port = ntohs(in->sin_port);
    }

    int sock_;
    const ServerLimits& limits_;
    const std::atomic<bool>& stopping_;
    Phase phase_ = Phase::headers;
    Clock::time_point phase_start_ = Clock::now();
    std::size_t body_bytes_ = 0;
    bool expired_ = false, close_ = false;
    char buf_[4096];
    std::size_t off_ = 0, len_ = 0;
};

// The connection the calling thread serves (each is served on one thread from
// start to end), for the request hooks to move its deadlines along.
thread_local DeadlineStream* t_connection = nullptr;
// Set while the accepting thread hands over a connection no thread can take.
thread_local bool t_refuse = false;

// httplib::Server with its connection handling replaced: the keep-alive loop
// runs over a DeadlineStream, and a refused connection gets its 503 unread.
class ListeningServer : public httplib::Server {
public:
    ListeningServer(const ServerLimits& limits, const std::atomic<bool>& stopping)
        : limits_(limits), stopping_(stopping) {}

    int listening_socket() const { return svr_sock_; }

private:
    bool process_and_close_socket(socket_t sock) override {
        if (t_refuse) {
            refuse(sock);
            return false;
        }
        DeadlineStream stream(sock, limits_, stopping_);
        t_connection = &stream;
        bool ok = false;
        for (std::size_t left = keep_alive_max_count_; left > 0 && !stopping_; --left) {
            if (left != keep_alive_max_count_ &&
                !stream.next_request_arrives(std::chrono::seconds(keep_alive_timeout_sec_)))
                break;
            stream.start_request();
            bool closed = false;
            try {
                ok = process_request(stream, left == 1, closed, nullptr);
            } catch (...) {
                // Outside any request handler (reading the request itself ran
                // out of memory, say): the client still gets an answer.
                write_crash_log("Connection failed: " + failure_report(std::current_exception()));
                const std::string text = raw_answer(Response::error(500, "Internal Server Error"));
                stream.write(text.data(), text.size());
                ok = false;
            }
            if (!ok || closed || stream.must_close()) break;
        }
        t_connection = nullptr;
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // Answers 503 without reading the request: the write goes into an empty
    // socket buffer, so the accepting thread never waits on the client.
    static void refuse(socket_t sock) {
        const std::string text = raw_answer(Response::error(503, "Server busy, try again"));
        [[maybe_unused]] const ssize_t sent = ::send(sock, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        // What the client already sent is taken off, so the close is orderly
        // (unread data would turn it into a reset that can swallow the answer).
        ::shutdown(sock, SHUT_WR);
        char drain[4096];
        while (::recv(sock, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        ::close(sock);
    }

    const ServerLimits& limits_;
    const std::atomic<bool>& stopping_;
};

// Connection threads, at most `max` at once. A connection beyond that waits in
// a bounded line for the next thread to come free; beyond the line (or when no
// thread can be started) it is refused with 503. The accepting thread only
// ever hands over, so it never serves a connection itself.
class ConnectionThreads : public httplib::TaskQueue {
public:
    ConnectionThreads(int max, int max_waiting) : max_(max), max_waiting_(max_waiting) {}

    void enqueue(std::function<void()> fn) override {
        std::unique_lock lock(mutex_);
        if (live_ >= max_) {
            if (static_cast<int>(waiting_.size()) >= max_waiting_) {
                lock.unlock();
                return refuse(fn);
            }
            waiting_.push_back(std::move(fn));
            return;
        }
        ++live_;
        lock.unlock();
        // Kept here as well, so a thread that cannot be started leaves it for the refusal.
        auto task = std::make_shared<std::function<void()>>(std::move(fn));
        try {
            std::thread([this, task] { serve(std::move(*task)); }).detach();
        } catch (const std::system_error&) {
            lock.lock();
            if (--live_ == 0) idle_.notify_all();
            lock.unlock();
            refuse(*task);
        }
    }

    void shutdown() override {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return live_ == 0 && waiting_.empty(); });
    }

private:
    static void refuse(const std::function<void()>& fn) {
        t_refuse = true;
        fn();
        t_refuse = false;
    }

    // Serves a connection, then any waiting ones, on this thread.
    void serve(std::function<void()> fn) {
        for (;;) {
            try {
                fn();
            } catch (...) {
                write_crash_log("Connection failed: " + failure_report(std::current_exception()));
            }
            std::lock_guard lock(mutex_);
            if (waiting_.empty()) {
                if (--live_ == 0) idle_.notify_all();
                return;
            }
            fn = std::move(waiting_.front());
            waiting_.pop_front();
        }
    }

    const int max_, max_waiting_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int live_ = 0;
    std::deque<std::function<void()>> waiting_;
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
    // Browsers mark what a page of another site makes them send.
    if (lower(req.get_header_value("Sec-Fetch-Site")) == "cross-site")
        return Response::error(403, "Cross-site request not allowed");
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

// Two Content-Length headers that disagree: no telling where the body ends.
bool conflicting_lengths(const httplib::Request& req) {
    const std::size_t n = req.get_header_value_count("Content-Length");
    for (std::size_t i = 1; i < n; ++i)
        if (req.get_header_value("Content-Length", i) != req.get_header_value("Content-Length", 0)) return true;
    return false;
}

// The room a body needs: its declared length (httplib refuses one over the
// cap before reading), else the cap.
std::size_t expected_size(const httplib::Request& req, std::size_t cap) {
    if (!req.has_header("Content-Length")) return cap;
    return std::min<std::size_t>(std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10), cap);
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
    std::atomic<bool> stopping{false};
    ListeningServer server{limits, stopping};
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
        bool too_large = false, read_ok = true, reserved = false;
        // Without Content-Length or chunking the request has no body (httplib
        // would otherwise wait for the client to close the connection).
        if (declares_body(req)) {
            if (t_connection) t_connection->start_body();
            read_ok = reader([&](const char* data, std::size_t n) {
                // A refused or oversized body is still read to its end and
                // dropped, so the connection stays in step for the next request.
                if (refused || too_large) return true;
                if (n > limits.max_body - body.size()) {
                    too_large = true;
                    std::string().swap(body);
                    return true;
                }
                // Room for the whole body at once: the declared length, or the
                // cap for a chunked one. Only the pages written count in memory,
                // and growing never copies, so a body refused at the cap never
                // held more than the cap.
                if (!reserved) body.reserve(expected_size(req, limits.max_body));
                reserved = true;
                body.append(data, n);
                return true;
            });
        }
        if (t_connection) t_connection->end_of_reading();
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
            if (conflicting_lengths(req)) {
                // Where this body ends is anyone's guess: answer and hang up.
                if (t_connection) t_connection->close_after_answer();
                send(res, Response::error(400, "Conflicting Content-Length headers"));
                return Server::HandlerResponse::Handled;
            }
            if (takes_body(req.method)) {
                own.path = "/";  // reaches the catch-all below; the real target stays in req.target
                return Server::HandlerResponse::Unhandled;
            }
            if (t_connection) t_connection->end_of_reading();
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
    s.new_task_queue = [impl = impl_.get()] {
        return new ConnectionThreads(impl->limits.max_connections, impl->limits.max_waiting);
    };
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
    impl_->stopping = true;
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
