// The built program itself, started as a separate process.
#include <gtest/gtest.h>
#include <chrono>
#include <fstream>
#include <regex>

#include "api/test_server.hpp"
#include "store/json_write.hpp"
#include "store/store.hpp"
#include "store/records.hpp"
#include "support/program.hpp"

using namespace cq::test;
namespace fs = std::filesystem;

TEST(Program, HeadlessServesAndASecondCopyLeavesTheStoreAlone) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const HeadlessAddress address = headless_address(first.first_line());
    const int port = address.port;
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
    // It tells where the first copy runs, with that copy's token.
    EXPECT_EQ(second.standard_error(), "Copperquill is already running at " + address.url + "\n");
    EXPECT_EQ(second.first_line(std::chrono::seconds(1)), "");
    EXPECT_EQ(read_file(store), before);
    EXPECT_EQ(fs::last_write_time(store), stamp);
    EXPECT_FALSE(fs::exists(store.parent_path() / "data.tmp"));

    // The first copy is still serving.
    EXPECT_EQ(Connection(port).request("GET", "/style.css").status, 200);
}

const std::string kCustomerBody = R"({"id":"","name":"Asha Traders","gstin":"","pan":"","email":"","phone":"",)"
                                  R"("address":"","state_name":"","state_code":""})";

// The lock file deleted under a running copy (a clean-up tool, a user): the
// data folder itself is what is locked, so a second start still finds the
// first and refuses, and the first makes its lock file again.
TEST(Program, TheLockFileDeletedUnderARunningCopyStillKeepsASecondOneOut) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const int port = headless_port(first.first_line());
    ASSERT_GT(port, 0);
    const fs::path folder = tmp.path / "roam" / "Copperquill";
    const fs::path lock_file = folder / "copperquill.lock";
    const std::string note = std::to_string(port) + "\n" + access_header(port)->second.substr(7) + "\n";
    ASSERT_EQ(read_file(lock_file), note);
    ASSERT_EQ(Connection(port).request("POST", "/api/customers", kCustomerBody).status, 200);
    ASSERT_TRUE(wait_for_fold_done(folder / "data.journal"));

    fs::remove(lock_file);
    const std::string store_before = read_file(folder / "data.json");
    const std::string journal_before = read_file(folder / "data.journal");
    Program second({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(second.wait(), 0);
    EXPECT_TRUE(second.standard_error().starts_with("Copperquill is already running")) << second.standard_error();
    EXPECT_EQ(second.first_line(std::chrono::seconds(1)), "");
    EXPECT_EQ(read_file(folder / "data.json"), store_before);
    EXPECT_EQ(read_file(folder / "data.journal"), journal_before);

    // The first copy goes on saving, and has made its lock file again.
    const HttpReply saved = Connection(port).request("POST", "/api/customers", kCustomerBody);
    EXPECT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.header("X-Store-Saved"), "true");
    EXPECT_EQ(read_file(lock_file), note);
    Program third({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(third.wait(), 0);
    EXPECT_EQ(third.standard_error(), "Copperquill is already running at http://127.0.0.1:" + std::to_string(port) +
                                          "/?token=" + access_header(port)->second.substr(7) + "\n");
    EXPECT_EQ(cq::load_store(folder / "data.json").customers.size(), 2u) << "both saves are on disk";
}

// The data folder moved away (or swapped for another) under a running copy:
// that copy no longer owns what the path names, so it stops writing and says
// so, and a copy started on the new folder runs there on its own.
TEST(Program, AFolderMovedAwayStopsTheRunningCopysWrites) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const int port = headless_port(first.first_line());
    ASSERT_GT(port, 0);
    ASSERT_EQ(Connection(port).request("POST", "/api/customers", kCustomerBody).status, 200);

    const fs::path folder = tmp.path / "roam" / "Copperquill";
    fs::rename(folder, tmp.path / "roam" / "Copperquill.moved");
    const HttpReply refused = Connection(port).request("POST", "/api/customers", kCustomerBody);
    EXPECT_EQ(refused.status, 503);
    EXPECT_NE(refused.body.find("Copperquill stopped saving: the data folder " + folder.string() +
                                " was moved, deleted or replaced"),
              std::string::npos)
        << refused.body;
    const HttpReply status = Connection(port).request("GET", "/api/store/status");
    EXPECT_NE(status.body.find("\"read_only\":\"Copperquill stopped saving"), std::string::npos) << status.body;

    Program second({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const int second_port = headless_port(second.first_line());
    EXPECT_GT(second_port, 0) << second.standard_error();
    EXPECT_EQ(Connection(second_port).request("POST", "/api/customers", kCustomerBody).status, 200);
    EXPECT_EQ(Connection(port).request("POST", "/api/customers", kCustomerBody).status, 503) << "and stays stopped";

    // Each folder holds what its copy saved: one customer each.
    for (const fs::path& f : {tmp.path / "roam" / "Copperquill.moved" / "data.json", folder / "data.json"}) {
        SCOPED_TRACE(f.string());
        EXPECT_EQ(cq::load_store(f).customers.size(), 1u);
    }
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
    const std::vector<std::vector<std::string>> cases = {{"--headless", "--port", "abc"},
                                                         {"--headless", "--port", "70000"},
                                                         {"--headless", "--port", "-5"},
                                                         {"--headless", "--port"}};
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
    EXPECT_TRUE(std::regex_match(
        log, std::regex("\\[[-0-9: ]{19}\\] Could not bind to custom port " + port + ": Address already in use\n")))
        << log;
    EXPECT_NE(p.standard_error().find("Copperquill Server Startup Error"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path / "roam" / "Copperquill" / "data.json"));
}

// A sanitizer's build brings an allocator of its own, which glibc's setting
// does not reach.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
constexpr bool kOwnAllocator = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kOwnAllocator = false;
#endif

// A store of tens of megabytes is loaded on huge pages where the system gives
// them only on request: the program restarts itself once, as the same
// process, and serves the whole store.
TEST(Program, ALargeStoreIsLoadedOnHugePages) {
    if (kOwnAllocator) GTEST_SKIP() << "built with a sanitizer's allocator";
    std::ifstream mode_file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(mode_file, mode);
    if (mode.find("[madvise]") == std::string::npos) GTEST_SKIP() << "transparent huge pages: " << mode;

    TempDir tmp;
    cq::AppData data{};
    data.profile = cq::record_defaults<cq::Profile>();
    data.profile.id = "comp-1";
    constexpr int kDocuments = 1200;
    for (int i = 0; i < kDocuments; ++i) {
        cq::Document d = cq::record_defaults<cq::Document>();
        d.id = "quote-" + std::to_string(i);
        d.doc_type = "quotation";
        d.invoice_number = "Q-" + std::to_string(i);
        d.date = "2026-04-01";
        d.status = "Draft";
        d.notes = std::string(30000, 'n');  // 36 MB in all
        data.documents.push_back(std::move(d));
    }
    const fs::path store = tmp.path / "roam" / "Copperquill" / "data.json";
    fs::create_directories(store.parent_path());
    {
        std::ofstream out(store, std::ios::binary);
        out << cq::to_json(data, cq::WriteOptions{.indent = true});
    }
    ASSERT_GT(fs::file_size(store), std::uintmax_t{32} << 20);

    Program p({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const pid_t pid = p.pid();
    const int port = headless_port(p.first_line(std::chrono::seconds(60)));
    ASSERT_GT(port, 0) << p.standard_error();
    EXPECT_EQ(p.pid(), pid);

    const HttpReply page = Connection(port, 60).request("GET", "/api/documents?limit=1");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("\"total\":" + std::to_string(kDocuments)), std::string::npos) << page.body.substr(0, 200);

    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    long huge_kb = -1;
    while (std::getline(rollup, line))
        if (line.starts_with("AnonHugePages:")) huge_kb = std::stol(line.substr(line.find_first_of("0123456789")));
    EXPECT_GT(huge_kb, 0);
}
