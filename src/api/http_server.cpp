// The only file that includes the HTTP component (cpp-httplib). Its own
// routing never applies: a pre-routing hook answers every request that carries
// no body, and the requests that may carry one (POST, PUT, PATCH, DELETE) are
// pinned to one catch-all handler that reads the body itself and then goes
// through the same dispatch().
#include "api/http_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/page_access.hpp"
#include "api/query_params.hpp"
#include "api/serving_threads.hpp"
#include "platform/crash_log.hpp"
#include "platform/failure.hpp"
#include "platform/platform.hpp"
#include "platform/sockets.hpp"

namespace cq {

namespace {

using Clock = std::chrono::steady_clock;

// A complete answer written straight to a socket, for the connections that
// never reach httplib's request handling (refused for want of a thread or of
// room, or failed inside it).
std::string raw_answer(const Response& r) {
    const char* reason = r.status == 503   ? "Service Unavailable"
                         : r.status == 431 ? "Request Header Fields Too Large"
                                           : "Internal Server Error";
    std::string text = "HTTP/1.1 " + std::to_string(r.status) + " " + reason + "\r\n";
    for (const auto& [name, value] : r.headers) text += name + ": " + value + "\r\n";
    text += "Content-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + r.body;
}

// Writes a short answer without waiting (it fits an empty socket buffer),
// takes off what the client already sent, so the close is orderly (unread
// data would turn it into a reset that can swallow the answer), and closes.
void answer_and_close(platform::socket_handle sock, const Response& r) {
    const std::string text = raw_answer(r);
    [[maybe_unused]] const ssize_t sent = platform::send_now(sock, text.data(), text.size());
    platform::shutdown_sending(sock);
    char drain[4096];
    while (platform::receive_now(sock, drain, sizeof drain) > 0) {}
    platform::close_socket(sock);
}

void close_now(platform::socket_handle sock) {
    platform::shutdown_both(sock);
    platform::close_socket(sock);
}

// Where the request line and headers of `bytes` end (just past the blank
// line), or npos while they are incomplete.
std::size_t end_of_headers(std::string_view bytes) {
    const std::size_t crlf = bytes.find("\r\n\r\n");
    const std::size_t lf = bytes.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
    return std::min(crlf == std::string_view::npos ? crlf : crlf + 4, lf == std::string_view::npos ? lf : lf + 2);
}

// The most a request line and its headers may take.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Requests served on one connection before it is closed.
constexpr std::size_t kRequestsPerConnection = 100;

// A connection between requests: what has arrived of its next request, and
// until when it may wait for the rest.
struct Pending {
    platform::socket_handle sock = platform::no_socket;
    std::string bytes;
    Clock::time_point deadline;
    bool idle = false;  // kept alive after an answer, nothing of the next request yet
    std::size_t requests_left = kRequestsPerConnection;
};

// One connection's socket as httplib reads and writes it, with the deadlines
// httplib itself does not keep: its own time-outs apply to each read or
// write, so a client sending or taking a byte now and then could hold a
// connection for ever. It starts with the bytes that arrived before it.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(platform::socket_handle sock, const ServerLimits& limits, const std::atomic<bool>& stopping,
                   std::string arrived)
        : sock_(sock), limits_(limits), stopping_(stopping), buf_(std::move(arrived)) {}

    // A new request: its line and headers are due within the header time-out.
    void start_request() { start(Phase::headers); }
    // Headers read; the body (if any) keeps up the minimum rate after a grace period.
    void start_body() { start(Phase::body); }
    // Nothing more is read for this request; the answer keeps up the minimum
    // write rate after the same grace period.
    void end_of_reading() { start(Phase::answering); }

    // Whether the next request's line and headers are all here already.
    bool next_request_here() const { return end_of_headers(std::string_view(buf_).substr(off_)) != std::string::npos; }
    // What has arrived of the next request.
    std::string leftover() const { return buf_.substr(off_); }

    bool expired() const { return expired_; }
    void close_after_answer() { close_ = true; }
    bool must_close() const { return close_ || expired_; }

    bool is_readable() const override { return off_ < buf_.size() || wait(POLLIN, read_deadline()); }
    bool is_writable() const override { return wait(POLLOUT, write_deadline()); }

    ssize_t read(char* ptr, size_t size) override {
        if (off_ == buf_.size()) {
            if (!wait(POLLIN, read_deadline())) {
                expired_ = true;
                return -1;
            }
            buf_.resize(kReadSize);
            ssize_t n;
            do {
                n = platform::receive(sock_, buf_.data(), buf_.size());
            } while (n < 0 && errno == EINTR);
            buf_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            off_ = 0;
            if (n <= 0) return n;
            if (phase_ == Phase::body) moved_ += buf_.size();
        }
        const std::size_t n = std::min(size, buf_.size() - off_);
        std::memcpy(ptr, buf_.data() + off_, n);
        off_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        ssize_t n;
        do {
            if (!wait(POLLOUT, write_deadline())) {
                expired_ = true;
                return -1;
            }
            // Without waiting: a blocking send of a large answer would wait
            // for the client to take all of it, past every deadline.
            n = platform::send_now(sock_, ptr, size);
        } while (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK));
        if (n > 0 && phase_ == Phase::answering) moved_ += static_cast<std::size_t>(n);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { platform::peer_address(sock_, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { platform::local_address(sock_, ip, port); }
    socket_t socket() const override { return sock_; }

private:
    enum class Phase { headers, body, answering };
    static constexpr std::size_t kReadSize = 16 * 1024;

    void start(Phase phase) {
        phase_ = phase;
        phase_start_ = Clock::now();
        moved_ = 0;
    }

    // The grace period, plus the time the bytes moved so far may take at `rate`.
    Clock::time_point rate_deadline(std::size_t rate) const {
        const auto allowed = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
            static_cast<double>(moved_) / static_cast<double>(std::max<std::size_t>(rate, 1))));
        return phase_start_ + limits_.header_timeout + allowed;
    }

    Clock::time_point read_deadline() const {
        switch (phase_) {
            case Phase::headers: return phase_start_ + limits_.header_timeout;
            case Phase::body: return rate_deadline(limits_.min_body_rate);
            case Phase::answering: break;
        }
        return Clock::now() + limits_.header_timeout;
    }

    Clock::time_point write_deadline() const {
        if (phase_ == Phase::answering) return rate_deadline(limits_.min_write_rate);
        return Clock::now() + limits_.header_timeout;
    }

    // Polls in short slices so a stopping server is noticed.
    bool wait(short events, Clock::time_point until) const {
        for (;;) {
            if (stopping_) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{sock_, events, 0};
            const int r = platform::poll_sockets(&p, 1, static_cast<int>(std::min<long long>(left, 200)));
            if (r > 0) return true;
            if (r < 0 && errno != EINTR) return false;
        }
    }

    platform::socket_handle sock_;
    const ServerLimits& limits_;
    const std::atomic<bool>& stopping_;
    Phase phase_ = Phase::headers;
    Clock::time_point phase_start_ = Clock::now();
    std::size_t moved_ = 0;  // body bytes read, or answer bytes written, in this phase
    bool expired_ = false, close_ = false;
    std::string buf_;
    std::size_t off_ = 0;
};

// The connection the calling thread serves, for the request hooks to move its
// deadlines along.
thread_local DeadlineStream* t_connection = nullptr;

// Connections waiting for their next request, watched by one thread with
// poll(): a connection takes a serving thread only once its request line and
// headers are all here, so clients that send them slowly, or that sit idle
// between requests, hold no thread and never keep the page's requests
// waiting. A connection past its deadline is closed; when `max_pending` are
// waiting, a new one pushes out an idle one, else the one nearest its deadline.
class HeaderGate {
public:
    using Ready = std::function<void(Pending)>;

    HeaderGate(const ServerLimits& limits, Ready ready) : limits_(limits), ready_(std::move(ready)) {
        thread_ = std::thread([this] { run(); });
    }
    ~HeaderGate() { stop(); }
    HeaderGate(const HeaderGate&) = delete;
    HeaderGate& operator=(const HeaderGate&) = delete;

    // Takes a connection to watch (any thread); after stop() it is closed.
    void admit(Pending p) {
        {
            std::lock_guard lock(mutex_);
            if (!stopped_) {
                inbox_.push_back(std::move(p));
                p.sock = platform::no_socket;
            }
        }
        if (p.sock != platform::no_socket) return close_now(p.sock);
        wake();
    }

    // Closes every waiting connection and ends the watching thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_) return;
            stopped_ = true;
        }
        wake();
        thread_.join();
    }

private:
    void wake() { wake_.raise(); }

    void take_inbox() {
        std::vector<Pending> arrived;
        {
            std::lock_guard lock(mutex_);
            arrived.swap(inbox_);
        }
        for (Pending& p : arrived) {
            if (waiting_.size() >= static_cast<std::size_t>(std::max(limits_.max_pending, 1))) push_one_out();
            waiting_.push_back(std::move(p));
        }
    }

    void push_one_out() {
        auto victim = std::find_if(waiting_.begin(), waiting_.end(), [](const Pending& p) { return p.idle; });
        if (victim == waiting_.end())
            victim = std::min_element(waiting_.begin(), waiting_.end(),
                                      [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
        close_now(victim->sock);
        waiting_.erase(victim);
    }

    // Reads what has arrived; false when the connection is done with (closed
    // or handed over).
    bool take_bytes(Pending& p) {
        char buf[16 * 1024];
        for (;;) {
            const ssize_t n = platform::receive_now(p.sock, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                // The client is gone, or sent its request and closed its side.
                if (end_of_headers(p.bytes) != std::string::npos) break;
                close_now(p.sock);
                return false;
            }
            if (p.idle) {
                p.idle = false;
                p.deadline = Clock::now() + limits_.header_timeout;
            }
            p.bytes.append(buf, static_cast<std::size_t>(n));
            if (end_of_headers(p.bytes) != std::string::npos) break;
            if (p.bytes.size() > kMaxHeaderBytes) {
                answer_and_close(p.sock, Response::error(431, "Request headers too large"));
                return false;
            }
        }
        if (end_of_headers(p.bytes) == std::string::npos) return true;
        ready_(std::move(p));
        return false;
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stopped_) break;
            }
            take_inbox();
            fds.assign(1, pollfd{wake_.handle(), POLLIN, 0});
            auto next = Clock::now() + std::chrono::seconds(1);
            for (const Pending& p : waiting_) {
                fds.push_back(pollfd{p.sock, POLLIN, 0});
                next = std::min(next, p.deadline);
            }
            const auto wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            const int ready = platform::poll_sockets(fds.data(), fds.size(),
                                                     static_cast<int>(std::clamp<long long>(wait_ms + 1, 0, 1000)));
            if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            wake_.drain();
            const auto now = Clock::now();
            // fds[i + 1] watches waiting_[i]; the list only shrinks below.
            std::vector<Pending> kept;
            kept.reserve(waiting_.size());
            for (std::size_t i = 0; i < waiting_.size(); ++i) {
                Pending& p = waiting_[i];
                const bool readable = ready > 0 && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
                if (readable && !take_bytes(p)) continue;
                if (now >= p.deadline) {
                    close_now(p.sock);
                    continue;
                }
                kept.push_back(std::move(p));
            }
            waiting_.swap(kept);
        }
        for (const Pending& p : waiting_) close_now(p.sock);
        waiting_.clear();
        std::lock_guard lock(mutex_);
        for (const Pending& p : inbox_) close_now(p.sock);
        inbox_.clear();
    }

    const ServerLimits& limits_;
    Ready ready_;
    platform::WakeSignal wake_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<Pending> inbox_;    // admitted, not yet watched (under mutex_)
    std::vector<Pending> waiting_;  // watched (the gate's thread only)
    std::thread thread_;
};

// httplib::Server used for what it is made for, reading one request off a
// stream and routing it (its protected process_request, the hook it keeps for
// servers of its own kind); accepting connections and deciding when a thread
// serves one are ours. An accepted connection goes to the header gate, and a
// thread serves it once its request line and headers have arrived; after the
// answer it goes back to the gate to wait for its next request.
class ListeningServer : public httplib::Server {
public:
    ListeningServer(const ServerLimits& limits, const std::atomic<bool>& stopping)
        : limits_(limits), stopping_(stopping), gate_(limits, [this](Pending p) { hand_over(std::move(p)); }) {}

    // A connection just accepted (on the accepting thread: never blocks).
    void admit(platform::socket_handle sock) {
        gate_.admit(Pending{sock, {}, Clock::now() + limits_.header_timeout, false, kRequestsPerConnection});
    }

    // After the accepting loop ended: closes the waiting connections and
    // waits for the served ones.
    void end_connections() {
        gate_.stop();
        threads_.wait_idle();
    }

    // The routes requests are weighed by (before the first connection).
    void weigh_by(std::span<const Route> table) { table_ = table; }

private:
    // Whether the request whose line and headers `bytes` starts with is heavy.
    bool heavy(std::string_view bytes) const {
        std::string_view line = bytes.substr(0, bytes.find('\n'));
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return false;
        const std::string_view method = line.substr(0, space), rest = line.substr(space + 1);
        const std::string_view target = rest.substr(0, rest.find(' '));
        const std::size_t q = target.find('?');
        const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        return is_heavy_request(table_, method, decode_path(target.substr(0, q)), query);
    }

    void hand_over(Pending p) {
        const bool weight = heavy(p.bytes);
        auto task = std::make_shared<Pending>(std::move(p));
        threads_.enqueue(weight, [this, task, weight](bool refused) {
            if (refused) return answer_and_close(task->sock, Response::error(503, "Server busy, try again"));
            serve(std::move(*task), weight);
        });
    }

    // Serves the connection's requests while the next one is already here and
    // of the same weight; then hands it over again (a request of the other
    // weight) or back to the gate.
    void serve(Pending p, bool weight) {
        DeadlineStream stream(p.sock, limits_, stopping_, std::move(p.bytes));
        t_connection = &stream;
        bool keep = false;
        while (p.requests_left > 0 && !stopping_) {
            stream.start_request();
            bool closed = false, ok = false;
            try {
                ok = process_request(stream, p.requests_left == 1, closed, nullptr);
            } catch (...) {
                // Outside any request handler (reading the request itself ran
                // out of memory, say): the client still gets an answer.
                write_crash_log("Connection failed: " + failure_report(std::current_exception()));
                const std::string text = raw_answer(Response::error(500, "Internal Server Error"));
                stream.write(text.data(), text.size());
            }
            --p.requests_left;
            keep = ok && !closed && !stream.must_close() && p.requests_left > 0;
            if (!keep || !stream.next_request_here() || heavy(stream.leftover()) != weight) break;
        }
        t_connection = nullptr;
        if (stream.expired()) {
            // Cut for being too slow: reset at once, so what the client did not
            // take is dropped instead of kept in the socket's buffers.
            platform::reset_on_close(p.sock);
        }
        if (!keep || stopping_) return close_now(p.sock);
        std::string leftover = stream.leftover();
        if (end_of_headers(leftover) != std::string::npos)
            return hand_over(
                Pending{p.sock, std::move(leftover), Clock::now() + limits_.header_timeout, false, p.requests_left});
        const bool idle = leftover.empty();
        const auto wait = idle ? std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::seconds(limits_.keep_alive_seconds))
                               : limits_.header_timeout;
        gate_.admit(Pending{p.sock, std::move(leftover), Clock::now() + wait, idle, p.requests_left});
    }

    const ServerLimits& limits_;
    const std::atomic<bool>& stopping_;
    std::span<const Route> table_;
    // What large answers took goes back to the system once none is being served.
    ServingThreads threads_{{limits_.max_connections, limits_.max_waiting, limits_.reserved_for_light},
                            [] { platform::release_free_memory(); }};
    HeaderGate gate_;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool is_local_authority(const std::string& value, std::string_view scheme, int port) {
    const std::string v = lower(value), suffix = ":" + std::to_string(port);
    for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
        if (v == std::string(scheme) + std::string(host) + suffix) return true;
    }
    return false;
}

// A top-level navigation to the page ("/", "/index.html"), as browsers mark it.
bool opens_the_page(const httplib::Request& req) {
    return req.method == "GET" && (req.path == "/" || req.path == "/index.html") &&
           lower(req.get_header_value("Sec-Fetch-Mode")) == "navigate" &&
           lower(req.get_header_value("Sec-Fetch-Dest")) == "document";
}

// Requests a page on another site could make the browser send: a Host that is
// not ours (DNS rebinding) or a changing request from another origin.
std::optional<Response> refuse_foreign(const httplib::Request& req, int port) {
    if (req.get_header_value_count("Host") != 1 || !is_local_authority(req.get_header_value("Host"), "", port)) {
        return Response::error(403, "Host not allowed");
    }
    // Browsers mark what a page of another site makes them send. Opening the
    // page itself from elsewhere (a link, the page a second start opens in
    // the browser) is let through: without the token it is only the page
    // telling how to open the program, and the strict cookie is not sent.
    if (lower(req.get_header_value("Sec-Fetch-Site")) == "cross-site" && !opens_the_page(req))
        return Response::error(403, "Cross-site request not allowed");
    if ((req.method == "POST" || req.method == "DELETE") && req.has_header("Origin") &&
        (req.get_header_value_count("Origin") != 1 ||
         !is_local_authority(req.get_header_value("Origin"), "http://", port))) {
        return Response::error(403, "Origin not allowed");
    }
    return std::nullopt;
}

// Every value of a header, joined as one (cookies: "; ").
std::string joined_header(const httplib::Request& req, const char* name, const char* separator) {
    std::string all;
    const std::size_t n = req.get_header_value_count(name);
    for (std::size_t i = 0; i < n; ++i) {
        if (i != 0) all += separator;
        all += req.get_header_value(name, i);
    }
    return all;
}

// A request without the connection token (api/page_access.hpp): refused, or
// the page that tells how to open the program; the page opened with the
// token keeps it and moves on.
std::optional<Response> refuse_without_token(const httplib::Request& req, const Request& request,
                                             std::string_view token, int port) {
    const std::string cookies = joined_header(req, "Cookie", "; ");
    const std::string authorization = req.get_header_value("Authorization");
    switch (decide_access(request.path, request.query, {cookies, authorization}, token, port)) {
        case Access::allowed: return std::nullopt;
        case Access::land: return landing_answer(request.path, request.query, token, port);
        case Access::refuse: return refused_answer();
        case Access::explain: return explaining_answer();
    }
    return refused_answer();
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

// Room for the request bodies being received at once, shared by every
// connection: a body takes its share before it is held.
class BodyBudget {
public:
    explicit BodyBudget(const std::size_t& total) : total_(total) {}
    bool take(std::size_t n) {
        std::size_t used = used_.load();
        do {
            if (used > total_ || n > total_ - used) return false;
        } while (!used_.compare_exchange_weak(used, used + n));
        return true;
    }
    void give(std::size_t n) { used_ -= n; }

private:
    const std::size_t& total_;
    std::atomic<std::size_t> used_{0};
};

// One body's share of the budget, given back when the request is done.
class BudgetShare {
public:
    explicit BudgetShare(BodyBudget& budget) : budget_(budget) {}
    ~BudgetShare() { budget_.give(held_); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    // Holds at least `n` bytes; false when the budget has no room.
    bool hold(std::size_t n) {
        if (n <= held_) return true;
        if (!budget_.take(n - held_)) return false;
        held_ = n;
        return true;
    }

private:
    BodyBudget& budget_;
    std::size_t held_ = 0;
};

// A chunked body's share grows in steps of this many bytes.
constexpr std::size_t kBudgetStep = std::size_t{1} << 20;

// The declared length of a body, if any.
std::optional<std::size_t> declared_length(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    return static_cast<std::size_t>(std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10));
}

bool declares_body(const httplib::Request& req) {
    return req.has_header("Content-Length") || lower(req.get_header_value("Transfer-Encoding")) == "chunked";
}

// The path is percent-decoded after the query is split off, so an encoded
// '?' stays in the path (an identifier may hold one).
Request to_request(const httplib::Request& in, std::string body) {
    Request r;
    r.method = in.method;
    r.target = in.target;
    const auto q = r.target.find('?');
    r.path = decode_path(std::string_view(r.target).substr(0, q));
    if (q != std::string::npos) r.query = r.target.substr(q + 1);
    r.body = std::move(body);
    return r;
}

// Refuses what the router cannot take: a decoded path that is not UTF-8.
std::optional<Response> refuse_path(const Request& req) {
    if (!valid_utf8(req.path)) return Response::error(400, "The request path is not percent-encoded UTF-8");
    return std::nullopt;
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
    static const char* const known[] = {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"};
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
    explicit Impl(const ServerLimits& l) : limits(l) {}

    const ServerLimits limits;
    std::atomic<bool> stopping{false};
    ListeningServer server{limits, stopping};
    platform::socket_handle listener = platform::no_socket;
    platform::WakeSignal wake;  // raised by stop() to end the accepting loop
    std::atomic<int> port{0};
    // Made at each start; every API request must carry it.
    const std::string token = new_access_token();

    // Takes every connection as it arrives and hands it to the gate, until stop().
    void accept_until_stopped() {
        while (!stopping) {
            pollfd fds[2] = {{listener, POLLIN, 0}, {wake.handle(), POLLIN, 0}};
            if (platform::poll_sockets(fds, 2, 1000) < 0 && errno != EINTR) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            wake.drain();
            while (!stopping) {
                const platform::socket_handle sock = platform::accept_now(listener);
                if (sock != platform::no_socket) {
                    server.admit(sock);
                    continue;
                }
                // Out of descriptors (or memory) for now: the connection stays
                // in the backlog; try again shortly rather than spin.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                break;
            }
        }
        server.end_connections();
    }

    BodyBudget budget{limits.body_budget};

    Response answer(Context& ctx, std::span<const Route> table, const httplib::Request& req) {
        if (auto refused = refuse_foreign(req, port)) return std::move(*refused);
        Request request = to_request(req, {});
        if (auto refused = refuse_path(request)) return std::move(*refused);
        if (auto refused = refuse_without_token(req, request, token, port)) return std::move(*refused);
        return dispatch(ctx, request, table);
    }

    // The largest body the route of a request takes.
    std::size_t body_cap(std::span<const Route> table, const Request& request) const {
        const Route* route = find_route(table, request.method, request.path);
        if (route && route->body == BodySize::store) return limits.max_body;
        return std::min(limits.max_record_body, limits.max_body);
    }

    void answer_with_body(Context& ctx, std::span<const Route> table, const httplib::Request& req,
                          httplib::Response& res, const httplib::ContentReader& reader) {
        Request request = to_request(req, {});
        std::optional<Response> refused = refuse_foreign(req, port);
        if (!refused) refused = refuse_path(request);
        if (!refused) refused = refuse_without_token(req, request, token, port);
        const std::size_t cap = body_cap(table, request);
        const std::optional<std::size_t> declared = declared_length(req);
        std::string body;
        BudgetShare share(budget);
        bool too_large = declared && *declared > cap, busy = false, read_ok = true;
        // A declared body takes its whole share (and room) before it is read.
        if (!refused && !too_large && declared) {
            busy = !share.hold(*declared);
            if (!busy) body.reserve(*declared);
        }
        // Without Content-Length or chunking the request has no body (httplib
        // would otherwise wait for the client to close the connection).
        if (declares_body(req)) {
            if (t_connection) t_connection->start_body();
            read_ok = reader([&](const char* data, std::size_t n) {
                // A refused, oversized or unbudgeted body is still read to its
                // end and dropped, so the connection stays in step for the next
                // request; only what was kept counts in memory.
                if (refused || too_large || busy) return true;
                if (n > cap - body.size()) {
                    too_large = true;
                    std::string().swap(body);
                    return true;
                }
                if (!declared) {
                    // A chunked body grows its share a step at a time, and its
                    // room to the cap at once: only the pages written count in
                    // memory, and growing never copies.
                    const std::size_t need = body.size() + n;
                    if (!share.hold(std::min(cap, (need / kBudgetStep + 1) * kBudgetStep))) {
                        busy = true;
                        std::string().swap(body);
                        return true;
                    }
                    if (body.capacity() < cap) body.reserve(cap);
                }
                body.append(data, n);
                return true;
            });
        }
        if (t_connection) t_connection->end_of_reading();
        if (refused) return send(res, std::move(*refused));
        // httplib itself answers 413 to a Content-Length over the largest cap.
        if (too_large || res.status == 413) return send(res, component_error(req, 413));
        if (busy) return send(res, Response::error(503, "Server busy, try again"));
        if (!read_ok) return send(res, Response::error(400, "Could not read the request body"));
        request.body = std::move(body);
        send(res, dispatch(ctx, request, table));
    }

    void install(Context& ctx, std::span<const Route> table) {
        using httplib::Server;
        server.weigh_by(table);
        server.set_pre_routing_handler([this, &ctx, table](const httplib::Request& req, httplib::Response& res) {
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
            send(res, answer(ctx, table, req));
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

        server.set_error_handler(Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return Server::HandlerResponse::Unhandled;  // one of ours
            send(res, component_error(req, res.status));
            return Server::HandlerResponse::Handled;
        }));
        server.set_exception_handler(
            [](const httplib::Request& req, httplib::Response& res, std::exception_ptr failure) {
                // Without the query, which may hold the connection token.
                write_crash_log("Request " + req.method + " " + req.target.substr(0, req.target.find('?')) +
                                " failed: " + failure_report(failure));
                send(res, Response::error(500, "Internal Server Error"));
            });
    }
};

HttpServer::HttpServer(ServerLimits limits) : impl_(std::make_unique<Impl>(limits)) {
    impl_->server.set_payload_max_length(limits.max_body);
}

HttpServer::~HttpServer() {
    if (impl_->listener != platform::no_socket) platform::close_socket(impl_->listener);
}

std::optional<std::string> HttpServer::bind(int port) {
    if (impl_->listener != platform::no_socket) {
        platform::close_socket(impl_->listener);
        impl_->listener = platform::no_socket;
    }
    platform::clear_socket_error();
    // The port is claimed alone: no second program can bind it and share its
    // connections (as SO_REUSEPORT would let one).
    int bound = 0;
    const platform::socket_handle sock = platform::listen_server(port, bound);
    if (sock == platform::no_socket) {
        const std::string err = platform::socket_error_text();
        return err.empty() ? std::string("unknown error") : err;
    }
    impl_->listener = sock;
    impl_->port = bound;
    return std::nullopt;
}

int HttpServer::port() const { return impl_->port; }

const std::string& HttpServer::access_token() const { return impl_->token; }

void HttpServer::run(Context& ctx, std::span<const Route> table) {
    impl_->install(ctx, table);
    impl_->accept_until_stopped();
}

void HttpServer::stop() {
    impl_->stopping = true;
    impl_->wake.raise();
}

std::optional<std::string> bind_startup_port(HttpServer& server, std::optional<int> custom_port, int first, int count) {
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
