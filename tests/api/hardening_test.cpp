#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/test_server.hpp"
#include "platform/sockets.hpp"

using namespace cq;
using namespace cq::test;

namespace {

Response body_size(const Request& req) { return Response::json("{\"size\":" + std::to_string(req.body.size()) + "}"); }

Response out_of_memory(const Request&) { throw std::bad_alloc(); }

const Route kTable[] = {
    {"GET", "/api/read", Match::exact, &body_size, Changes::nothing},
    {"POST", "/api/change", Match::exact, &body_size, Changes::store},
    {"DELETE", "/api/things/", Match::prefix, &body_size, Changes::store},
    {"GET", "/api/oom", Match::exact, &out_of_memory, Changes::nothing},
    {"POST", "/api/oom", Match::exact, &out_of_memory, Changes::store},
    {"POST", "/api/store", Match::exact, &body_size, Changes::store, BodySize::store},
};

// A TCP listener on 127.0.0.1 that holds a port for the test.
struct PortHolder {
    platform::socket_handle fd = platform::no_socket;
    int port = 0;
    explicit PortHolder(int wanted = 0) { fd = platform::listen_loopback(wanted, port); }
    ~PortHolder() {
        if (fd != platform::no_socket) platform::close_socket(fd);
    }
};

}  // namespace

TEST(Hardening, OnlyLoopbackHostsOfOurPortAreServed) {
    TestServer server(kTable);
    const std::string p = std::to_string(server.port());
    struct Case {
        std::string host;
        int status;
    };
    const Case cases[] = {
        {"127.0.0.1:" + p, 200},
        {"localhost:" + p, 200},
        {"LocalHost:" + p, 200},
        {"[::1]:" + p, 200},
        {"evil.example:" + p, 403},  // a DNS-rebinding page
        {"127.0.0.1", 403},
        {"127.0.0.1:1" + p, 403},
        {"localhost.evil.example:" + p, 403},
        {"", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        HttpReply r = server.request("GET", "/api/read", "", {{"Host", c.host}});
        EXPECT_EQ(r.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(r.body, R"({"error":"Host not allowed"})");
        }
    }
    // Without any Host header (HTTP/1.0 style) nothing is served either.
    Connection raw(server.port());
    raw.send_raw("GET /api/read HTTP/1.1\r\n\r\n");
    EXPECT_EQ(raw.read_reply().status, 403);
}

TEST(Hardening, ChangesFromOtherOriginsAreRefused) {
    TestServer server(kTable);
    const std::string p = std::to_string(server.port());
    struct Case {
        const char* method;
        const char* target;
        std::string origin;  // "" sends none
        int status;
    };
    const Case cases[] = {
        {"POST", "/api/change", "", 200},
        {"POST", "/api/change", "http://127.0.0.1:" + p, 200},
        {"POST", "/api/change", "http://localhost:" + p, 200},
        {"POST", "/api/change", "http://[::1]:" + p, 200},
        {"POST", "/api/change", "https://evil.example", 403},
        {"POST", "/api/change", "null", 403},
        {"POST", "/api/change", "http://127.0.0.1:" + p + "0", 403},
        {"POST", "/api/change", "https://127.0.0.1:" + p, 403},
        {"DELETE", "/api/things/x", "https://evil.example", 403},
        {"DELETE", "/api/things/x", "http://localhost:" + p, 200},
        {"GET", "/api/read", "https://evil.example", 200},  // reads are protected by the browser's CORS
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.origin);
        HeaderList h;
        if (!c.origin.empty()) h.emplace_back("Origin", c.origin);
        HttpReply r = server.request(c.method, c.target, "{}", h);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(r.body, R"({"error":"Origin not allowed"})");
        }
    }
}

TEST(Hardening, BodiesOverTheCapAre413AndTheConnectionStaysUsable) {
    TestServer server(kTable, ServerLimits{1000, 1});
    Connection c(server.port());
    EXPECT_EQ(c.request("POST", "/api/change", std::string(1000, 'a')).body, R"({"size":1000})");

    HttpReply big = c.request("POST", "/api/change", std::string(1001, 'a'));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, R"({"error":"Request body too large"})");
    EXPECT_EQ(big.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(c.request("GET", "/api/read").status, 200);

    // A chunked body has no declared length: it is counted as it arrives.
    const std::string chunk(600, 'b');
    char size_line[16];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
    std::string request = "POST /api/change HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                          "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 10; ++i) request += size_line + chunk + "\r\n";
    c.send_raw(request + "0\r\n\r\n");
    HttpReply chunked = c.read_reply();
    EXPECT_EQ(chunked.status, 413);
    EXPECT_EQ(chunked.body, R"({"error":"Request body too large"})");
    EXPECT_EQ(c.request("POST", "/api/change", "{}").body, R"({"size":2})");
}

TEST(Hardening, CrossSiteRequestsAreRefusedWhateverTheMethod) {
    TestServer server(kTable);
    struct Case {
        const char* method;
        const char* target;
        const char* fetch_site;  // "" sends none
        int status;
    };
    const Case cases[] = {
        {"GET", "/api/read", "cross-site", 403},  // an <img src> on another site's page
        {"GET", "/api/read", "Cross-Site", 403},
        {"POST", "/api/change", "cross-site", 403},
        {"DELETE", "/api/things/x", "cross-site", 403},
        {"GET", "/api/read", "same-origin", 200},
        {"GET", "/api/read", "none", 200},  // typed into the address bar
        {"GET", "/api/read", "same-site", 200},
        {"GET", "/api/read", "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.fetch_site);
        HeaderList h;
        if (*c.fetch_site) h.emplace_back("Sec-Fetch-Site", c.fetch_site);
        HttpReply r = server.request(c.method, c.target, "{}", h);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(r.body, R"({"error":"Cross-site request not allowed"})");
        }
    }
}

TEST(Hardening, TwoDifferentContentLengthsAre400AndTheConnectionCloses) {
    TestServer server(kTable);
    const std::string head = "POST /api/change HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    {
        Connection c(server.port());
        c.send_raw(head + "Content-Length: 2\r\nContent-Length: 12\r\n\r\n{}GET /api/read HTTP/1.1\r\n\r\n");
        const HttpReply r = c.read_reply();
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.body, R"({"error":"Conflicting Content-Length headers"})");
        EXPECT_TRUE(c.closed_by_peer());
    }
    {  // the same length twice says nothing new
        Connection c(server.port());
        c.send_raw(head + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}");
        EXPECT_EQ(c.read_reply().body, R"({"size":2})");
    }
}

TEST(Hardening, EachRouteHasItsBodyCapAndBodiesShareOneBudget) {
    TestServer server(
        kTable,
        ServerLimits{.max_body = 10000, .keep_alive_seconds = 1, .max_record_body = 1000, .body_budget = 10500});
    const struct {
        const char* target;
        std::size_t size;
        int status;
    } cases[] = {
        {"/api/change", 1000, 200}, {"/api/change", 1001, 413}, {"/api/store", 5000, 200},
        {"/api/store", 10000, 200}, {"/api/store", 10001, 413}, {"/api/nothing", 1001, 413},
    };
    for (const auto& c : cases) {
        HttpReply r = server.request("POST", c.target, std::string(c.size, 'a'));
        EXPECT_EQ(r.status, c.status) << c.target << " " << c.size << ": " << r.body;
    }

    // A restore on its way holds 10000 bytes of the budget of 10500: a record
    // of 1000 more is refused for now, one of 500 still fits.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
    Connection slow(server.port());
    slow.send_raw("POST /api/store HTTP/1.1\r\n" + host + "Content-Length: 10000\r\n\r\n" + std::string(1000, 's'));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its headers are read
    HttpReply busy = server.request("POST", "/api/change", std::string(1000, 'a'));
    EXPECT_EQ(busy.status, 503);
    EXPECT_EQ(busy.body, R"({"error":"Server busy, try again"})");
    EXPECT_EQ(server.request("POST", "/api/change", std::string(500, 'a')).status, 200);
    // Once it is done, its share is free again.
    slow.send_raw(std::string(9000, 's'));
    EXPECT_EQ(slow.read_reply().body, R"({"size":10000})");
    EXPECT_EQ(server.request("POST", "/api/change", std::string(1000, 'a')).status, 200);
}

TEST(Hardening, OutOfMemoryIsAnInternalServerError) {
    TestServer server(kTable);
    for (const char* method : {"GET", "POST"}) {
        HttpReply r = server.request(method, "/api/oom", "{}");
        EXPECT_EQ(r.status, 500) << method;
        EXPECT_EQ(r.body, R"({"error":"Internal Server Error"})") << method;
    }
}

TEST(Binding, APortInUseCannotBeSharedBySecondServer) {
    HttpServer first;
    ASSERT_FALSE(first.bind(0));
    HttpServer second;
    auto err = second.bind(first.port());
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(*err, "Address already in use");
}

TEST(Binding, StartupRule) {
    PortHolder taken;
    ASSERT_GT(taken.port, 0);

    {  // custom port taken: fatal text, no other port tried
        HttpServer s;
        EXPECT_EQ(bind_startup_port(s, taken.port),
                  "Could not bind to custom port " + std::to_string(taken.port) + ": Address already in use");
        EXPECT_EQ(s.port(), 0);
    }
    {  // custom port free
        int free_port;
        {
            PortHolder probe;
            free_port = probe.port;
        }
        HttpServer s;
        EXPECT_EQ(bind_startup_port(s, free_port), std::nullopt);
        EXPECT_EQ(s.port(), free_port);
    }
    {  // first default port taken, next free
        int next;
        {
            PortHolder probe(taken.port + 1);
            next = probe.port;
        }
        if (next == taken.port + 1) {
            HttpServer s;
            EXPECT_EQ(bind_startup_port(s, std::nullopt, taken.port, 2), std::nullopt);
            EXPECT_EQ(s.port(), taken.port + 1);
        }
    }
    {  // the whole range taken: the system picks
        HttpServer s;
        EXPECT_EQ(bind_startup_port(s, std::nullopt, taken.port, 1), std::nullopt);
        EXPECT_GT(s.port(), 0);
        EXPECT_NE(s.port(), taken.port);
    }
}
