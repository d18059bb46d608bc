// The built program itself, started as a separate process.
#include <gtest/gtest.h>
#include <chrono>
#include <regex>

#include "api/test_server.hpp"
#include "support/program.hpp"

using namespace cq::test;
namespace fs = std::filesystem;

TEST(Program, HeadlessServesAndASecondCopyLeavesTheStoreAlone) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const int port = headless_port(first.first_line());
    ASSERT_GT(port, 0);

    Connection c(port);
    HttpReply page = c.request("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");

    const fs::path store = tmp.path / "roam" / "Copperquill" / "data.json";
    ASSERT_TRUE(fs::exists(store));
    const std::string before = read_file(store);
    const auto stamp = fs::last_write_time(store);

    Program second({"--server-only"}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(second.wait(), 0);
    EXPECT_EQ(second.standard_error(),
              "Copperquill is already running at http://127.0.0.1:" + std::to_string(port) + "\n");
    EXPECT_EQ(second.first_line(std::chrono::seconds(1)), "");
    EXPECT_EQ(read_file(store), before);
    EXPECT_EQ(fs::last_write_time(store), stamp);
    EXPECT_FALSE(fs::exists(store.parent_path() / "data.tmp"));

    // The first copy is still serving.
    EXPECT_EQ(Connection(port).request("GET", "/style.css").status, 200);
}

TEST(Program, PortValuesWithPlusOrLeadingZerosBindThatPort) {
    for (std::string prefix : {"+", "0"}) {
        SCOPED_TRACE(prefix);
        TempDir tmp;
        const int port = free_port();
        Program p({"--port", prefix + std::to_string(port), "--headless"}, tmp.path, tmp.path);
        EXPECT_EQ(headless_port(p.first_line()), port);
    }
}

TEST(Program, APortThatIsNoPortEndsWithExitCode2BeforeAnythingIsTouched) {
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--port", "abc"}, {"--headless", "--port", "70000"},
        {"--headless", "--port", "-5"},  {"--headless", "--port"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        TempDir tmp;
        Program p(args, tmp.path / "roam", tmp.path / "local");
        EXPECT_EQ(p.wait(), 2);
        EXPECT_NE(p.standard_error().find("--port"), std::string::npos) << p.standard_error();
        EXPECT_FALSE(fs::exists(tmp.path / "roam" / "Copperquill" / "data.json"));
    }
}

TEST(Program, ATakenCustomPortEndsStartUpBeforeTheStoreIsTouched) {
    TempDir tmp;
    cq::HttpServer holder;
    ASSERT_FALSE(holder.bind(0));
    const std::string port = std::to_string(holder.port());

    Program p({"--headless", "--port", port}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(p.wait(), 0);
    EXPECT_EQ(p.first_line(std::chrono::seconds(1)), "");
    const std::string log = read_file(tmp.path / "local" / "Copperquill" / "crash.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("\\[[-0-9: ]{19}\\] Could not bind to custom port " + port +
                                                 ": Address already in use\n")))
        << log;
    EXPECT_NE(p.standard_error().find("Copperquill Server Startup Error"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path / "roam" / "Copperquill" / "data.json"));
}
