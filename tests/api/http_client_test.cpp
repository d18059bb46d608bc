// The HTTP client (libcurl; WinHTTP under Wine) against a loopback server:
// answers with any status are answers, failures to get one are transport
// failures, and time-outs hold.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "support/wine.hpp"
#include "platform/http_client.hpp"

namespace cq::test {
namespace {

using namespace std::chrono_literals;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("body of " + std::string(req.matches[1]), "text/plain");
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1500ms);
            res.set_content("late", "text/plain");
        });
        server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(300000, 'x'), "application/octet-stream");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/status/200"); });
        server.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string headers;
            for (const char* name : {"Content-Type", "Authorization", "X-Extra"})
                headers += std::string(name) + "=" + req.get_header_value(name) + ";";
            res.set_content(headers + "|" + req.body, "text/plain");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        server.stop();
        thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;
    std::thread thread;
};

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotATransportFailure) {
    for (int status : {200, 204, 401, 404, 500}) {
        SCOPED_TRACE(status);
        const net::HttpResult r = net::get(url("/status/" + std::to_string(status)), {}, 2000);
        EXPECT_TRUE(r.transport_ok);
        EXPECT_EQ(r.status, status);
        EXPECT_EQ(r.ok(), status < 300);
        EXPECT_TRUE(r.error.empty());
        if (status != 204) {
            EXPECT_EQ(r.body, "body of " + std::to_string(status));
        }
    }
}

TEST_F(HttpClientTest, NoAnswerIsATransportFailure) {
    const std::string closed = "http://127.0.0.1:1/";
    const std::string cases[] = {closed, "https://cloud.copperquill.invalid/api/data", "", "ftp://127.0.0.1/file",
                                 "not a url"};
    for (const std::string& target : cases) {
        SCOPED_TRACE(target);
        const net::HttpResult r = net::get(target, {}, 2000);
        EXPECT_FALSE(r.transport_ok);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(HttpClientTest, TimeOutEndsTheRequest) {
    if (test::under_wine()) GTEST_SKIP() << test::kWineTimeouts;
    const auto start = std::chrono::steady_clock::now();
    const net::HttpResult r = net::get(url("/slow"), {}, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_FALSE(r.transport_ok);
    EXPECT_NE(r.error.find("imeout"), std::string::npos) << r.error;
}

TEST_F(HttpClientTest, PostSendsBodyAndHeaders) {
    const net::HttpResult r =
        net::post_json(url("/echo"), R"({"a":1})", {{"Authorization", "Bearer t"}, {"X-Extra", "v"}}, 2000);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, R"(Content-Type=application/json;Authorization=Bearer t;X-Extra=v;|{"a":1})");
}

TEST_F(HttpClientTest, HeaderWithLineBreakIsRefusedBeforeSending) {
    for (const net::Headers& headers :
         {net::Headers{{"X-Extra", "v\r\nX-Injected: 1"}}, net::Headers{{"Bad\nName", "v"}}}) {
        const net::HttpResult r = net::post_json(url("/echo"), "{}", headers, 2000);
        EXPECT_FALSE(r.transport_ok);
    }
}

TEST_F(HttpClientTest, GetFollowsRedirectsPostDoesNot) {
    EXPECT_EQ(net::get(url("/moved"), {}, 2000).status, 200);
    EXPECT_EQ(net::get(url("/moved"), {}, 2000, false).status, 302);
    EXPECT_EQ(net::post_json(url("/moved"), "{}", {}, 2000).status, 302);
}

TEST_F(HttpClientTest, DownloadStreamsOnlySuccessfulBodies) {
    std::string received;
    const auto sink = [&](const char* data, std::size_t n) {
        received.append(data, n);
        return true;
    };
    net::HttpResult r = net::download(url("/big"), 5000, sink);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(received, std::string(300000, 'x'));

    received.clear();
    r = net::download(url("/status/404"), 2000, sink);
    EXPECT_TRUE(r.transport_ok);
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(received.empty()) << "an error page must not reach the file";

    std::size_t calls = 0;
    r = net::download(url("/big"), 5000, [&](const char*, std::size_t) { return ++calls < 2; });
    EXPECT_FALSE(r.transport_ok) << "the receiver stopped it";
    EXPECT_EQ(calls, 2u);
}

}  // namespace
}  // namespace cq::test
