// Clients that try to hold the server: a request line and headers sent a byte
// at a time, a body that trickles, more connections than there are threads,
// and a chunked body far over the cap. Run times are bounded by the limits
// configured here (far lower than the program's own); nothing checks a time.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "api/test_server.hpp"

using namespace cq;
using namespace cq::test;
using namespace std::chrono_literals;

namespace {

Response ok(const Request& req) { return Response::json("{\"size\":" + std::to_string(req.body.size()) + "}"); }

constexpr std::size_t kBigAnswer = std::size_t{16} << 20;
Response big(const Request&) { return Response::json(std::string(kBigAnswer, ' ')); }

// A heavy read that holds its thread until the test lets it go.
std::atomic<int> g_heavy_entered{0};
std::atomic<bool> g_heavy_go{false};
Response slow_heavy(const Request&) {
    ++g_heavy_entered;
    while (!g_heavy_go) std::this_thread::sleep_for(5ms);
    return Response::json("{}");
}

const Route kTable[] = {
    {"GET", "/api/read", Match::exact, &ok, Changes::nothing},
    {"POST", "/api/change", Match::exact, &ok, Changes::store},
    {"GET", "/api/big", Match::exact, &big, Changes::nothing},
    {"GET", "/api/heavy", Match::exact, &slow_heavy, Changes::nothing, BodySize::record, Weight::heavy},
    {"GET", "/page.css", Match::exact, &ok, Changes::nothing},
};

// A raw client socket, so a test can send as slowly as it likes.
struct Client {
    int fd = -1;
    explicit Client(int port, int receive_buffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
    }
    ~Client() { ::close(fd); }
    bool send(std::string_view bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // True once the server has closed its side (an answer before that is read and dropped).
    bool closed_by_server() {
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n <= 0) return true;
        }
        return false;
    }
};

// Sends `total` bytes of `fill`, one every 20 ms, after `head`; true when the
// server closed the connection before all of them went.
bool cut_off_while_trickling(int port, const std::string& head, std::size_t total) {
    Client c(port);
    if (!c.send(head)) return true;
    for (std::size_t i = 0; i < total; ++i) {
        if (c.closed_by_server() || !c.send("a")) return true;
        std::this_thread::sleep_for(20ms);
    }
    return c.closed_by_server();
}

long proc_status_kib(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    return -1;
}

}  // namespace

TEST(ConnectionLimits, SlowHeadersAndSlowBodiesAreCutAtTheirDeadlines) {
    // Header deadline 300 ms; a body gets the same grace, then must keep up 1000 bytes/s.
    TestServer server(
        kTable,
        ServerLimits{.max_body = 1 << 20, .keep_alive_seconds = 1, .header_timeout = 300ms, .min_body_rate = 1000});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // 500 bytes at 50 a second would take 10 s.
    EXPECT_TRUE(cut_off_while_trickling(server.port(), "GET /api/read HTTP/1.1\r\n" + host + "X-Slow: ", 500))
        << "headers that never end";
    EXPECT_TRUE(cut_off_while_trickling(server.port(), "", 500)) << "a request line that never ends";
    EXPECT_TRUE(cut_off_while_trickling(server.port(),
                                        "POST /api/change HTTP/1.1\r\n" + host + "Content-Length: 100000\r\n\r\n", 500))
        << "a body below the minimum rate";

    // Requests at a normal pace are not affected, kept-alive ones included.
    Connection c(server.port());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c.request("POST", "/api/change", std::string(5000, 'x')).body, R"({"size":5000})");
}

TEST(ConnectionLimits, BeyondTheThreadsConnectionsWaitInLineThenGet503) {
    TestServer server(kTable, ServerLimits{.max_body = 1 << 20,
                                           .keep_alive_seconds = 1,
                                           .header_timeout = 20000ms,
                                           .max_connections = 2,
                                           .max_waiting = 1});
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    // Two requests whose bodies have not come hold both threads.
    auto a = std::make_unique<Client>(server.port());
    Client b(server.port());
    for (Client* c : {a.get(), &b})
        ASSERT_TRUE(c->send("POST /api/change HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\n"));
    std::this_thread::sleep_for(200ms);
    // An idle connection takes no thread, and is not refused.
    Client idle(server.port());
    // The third request waits in line: connected, not yet answered.
    Connection waiting(server.port());
    waiting.send_raw("GET /api/read HTTP/1.1\r\n" + host + "\r\n");
    std::this_thread::sleep_for(200ms);
    // The line is full: the fourth is refused at once, without its body being read.
    Connection refused(server.port());
    refused.send_raw("POST /api/change HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nhello");
    const HttpReply busy = refused.read_reply();
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, R"({"error":"Server busy, try again"})");
    EXPECT_EQ(busy.header("Connection"), "close");

    // A thread comes free: the waiting request is served.
    a.reset();
    EXPECT_EQ(waiting.read_reply().status, 200);
    EXPECT_FALSE(idle.closed_by_server());
}

TEST(ConnectionLimits, HeavyReadsHoldingTheThreadsLeaveOneForThePage) {
    g_heavy_entered = 0;
    g_heavy_go = false;
    TestServer server(kTable, ServerLimits{.max_body = 1 << 20,
                                           .keep_alive_seconds = 1,
                                           .header_timeout = 20000ms,
                                           .max_connections = 2,
                                           .max_waiting = 1,
                                           .reserved_for_light = 1});
    // Whatever fails below, the heavy reads end before the server does.
    struct Release {
        ~Release() { g_heavy_go = true; }
    } release;
    const std::string get_heavy =
        "GET /api/heavy HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n";
    Connection first(server.port()), second(server.port()), third(server.port());
    first.send_raw(get_heavy);
    for (int i = 0; i < 2000 && g_heavy_entered == 0; ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(g_heavy_entered, 1);
    // The second heavy read waits for the heavy share; the third finds the
    // heavy line full.
    second.send_raw(get_heavy);
    std::this_thread::sleep_for(200ms);
    third.send_raw(get_heavy);
    EXPECT_EQ(third.read_reply().status, 503);

    // The page's file and a small read are answered, on the thread kept for them.
    for (const char* target : {"/page.css", "/api/read"}) {
        const HttpReply page = server.request("GET", target);
        EXPECT_EQ(page.status, 200) << target;
    }
    EXPECT_EQ(g_heavy_entered, 1);  // the kept thread never took a heavy read

    g_heavy_go = true;
    EXPECT_EQ(first.read_reply().status, 200);
    EXPECT_EQ(second.read_reply().status, 200);
    EXPECT_EQ(g_heavy_entered, 2);
}

TEST(ConnectionLimits, AChunkedBodyOverTheCapNeverHoldsMuchMoreThanTheCap) {
    constexpr std::size_t kCap = std::size_t{64} << 20;
    TestServer server(kTable, ServerLimits{.max_body = kCap, .keep_alive_seconds = 1});
    Connection c(server.port());
    {  // under the cap it is read whole
        c.send_raw("POST /api/change HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                   "\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(1 << 20, 'b') + "\r\n0\r\n\r\n");
        EXPECT_EQ(c.read_reply().body, R"({"size":1048576})");
    }

    // The peak resident size is reset, then 96 MiB go out in 1 MiB chunks.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before_kib = proc_status_kib("VmRSS:");
    const std::string chunk(1 << 20, 'c');
    c.send_raw("POST /api/change HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
               "\r\nTransfer-Encoding: chunked\r\n\r\n");
    for (int i = 0; i < 96; ++i) c.send_raw("100000\r\n" + chunk + "\r\n");
    c.send_raw("0\r\n\r\n");
    const HttpReply reply = c.read_reply();
    EXPECT_EQ(reply.status, 413);
    EXPECT_EQ(reply.body, R"({"error":"Request body too large"})");
    const long peak_kib = proc_status_kib("VmHWM:");
    ASSERT_GT(before_kib, 0);
    const double growth = static_cast<double>(peak_kib - before_kib) * 1024.0;
    std::printf("chunked body over a %zu MiB cap: peak resident growth %.1f MiB\n", kCap >> 20, growth / (1 << 20));
    EXPECT_LT(growth, 1.5 * static_cast<double>(kCap)) << "the body must not be held about twice";

    // The connection stays in step.
    EXPECT_EQ(c.request("GET", "/api/read").status, 200);
}

TEST(ConnectionLimits, DawdlingSocketsLeaveNormalRequestsServedAtOnce) {
    // The program's own limits, but for a header deadline that outlasts the test.
    TestServer server(kTable, ServerLimits{.max_body = 1 << 20, .keep_alive_seconds = 5, .header_timeout = 20000ms});
    const std::string request = "GET /api/read HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    constexpr int kDawdlers = 300;
    std::vector<std::unique_ptr<Client>> dawdlers;
    for (int i = 0; i < kDawdlers; ++i) dawdlers.push_back(std::make_unique<Client>(server.port()));

    // Each sends one more byte of its headers every 250 ms, never finishing.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        for (std::size_t at = 0; !done && at < request.size(); ++at) {
            for (auto& d : dawdlers) d->send(request.substr(at, 1));
            std::this_thread::sleep_for(250ms);
        }
    });
    std::this_thread::sleep_for(500ms);
    double longest_ms = 0;
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const HttpReply reply = server.request("GET", "/api/read");
        longest_ms = std::max(
            longest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::this_thread::sleep_for(50ms);
    }
    std::printf("%d dawdling sockets: the longest of 20 normal requests took %.1f ms\n", kDawdlers, longest_ms);
    // A dawdler is still connected (not pushed out to make room).
    EXPECT_FALSE(dawdlers.front()->closed_by_server());
    done = true;
    trickle.join();
}

TEST(ConnectionLimits, AClientTakingItsAnswerTooSlowlyIsCut) {
    // After a 500 ms grace an answer must go out at 1 MiB/s; this client takes 32 KiB/s.
    TestServer server(
        kTable,
        ServerLimits{.max_body = 1 << 20, .keep_alive_seconds = 1, .header_timeout = 500ms, .min_write_rate = 1 << 20});
    Client c(server.port(), 16 * 1024);
    ASSERT_TRUE(c.send("GET /api/big HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n"));
    std::size_t received = 0;
    bool cut = false;
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (!cut && std::chrono::steady_clock::now() < give_up) {
        char buf[16 * 1024];
        const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) cut = true;
        if (n > 0) received += static_cast<std::size_t>(n);
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(cut) << "still served after 30 s";
    EXPECT_LT(received, kBigAnswer);
    // The server goes on serving others.
    EXPECT_EQ(server.request("GET", "/api/read").status, 200);
}

TEST(ConnectionLimits, A32MiBNestedBodyNeitherExhaustsMemoryNorTakesLong) {
    TestServer server(route_table(), ServerLimits{});  // the program's own limits
    const std::string nested(std::size_t{32} << 20, '[');
    const struct {
        const char* target;
        int status;
        const char* message_part;
    } cases[] = {
        {"/api/restore", 400, "Invalid backup JSON: "},           // a store is that large
        {"/api/backups/restore", 413, "Request body too large"},  // a name is not
    };
    for (const auto& c : cases) {
        // The request is made up before the peak is reset: only the server's memory counts.
        const std::string request = std::string("POST ") + c.target +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                                    "\r\nContent-Length: " + std::to_string(nested.size()) + "\r\n\r\n" + nested;
        Connection connection(server.port());
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before_kib = proc_status_kib("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        connection.send_raw(request);
        const HttpReply reply = connection.read_reply();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long peak_kib = proc_status_kib("VmHWM:");
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_NE(reply.body.find(c.message_part), std::string::npos) << c.target << ": " << reply.body;
        ASSERT_GT(before_kib, 0);
        const double growth_mib = static_cast<double>(peak_kib - before_kib) / 1024.0;
        std::printf("32 MiB of '[' to %s: peak resident growth %.1f MiB, answered in %.2f s\n", c.target, growth_mib,
                    seconds);
        // At most the body itself, nothing in proportion to its nesting.
        EXPECT_LT(growth_mib, 2 * 32.0) << c.target;
    }
}
