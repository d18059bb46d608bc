// Saves that do not reach the disk: the answers stay as they are, but the
// status endpoint, the answers' header and the crash log say so; the
// background retry writes the changes once the disk lets it; on exit an
// emergency copy keeps what could not be saved. Also the store file checks at
// start: a damaged file is announced, a file that is not a regular file is
// refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <regex>

#include "api/test_server.hpp"
#include "store/save_retry.hpp"
#include "support/program.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

std::string customer_body(const std::string& name) {
    return R"({"id":"","name":")" + name +
           R"(","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""})";
}

// A disk that is full: every write of a save fails with ENOSPC.
const FileOps kFullDisk = [] {
    FileOps ops = system_file_ops();
    ops.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    return ops;
}();

std::size_t count_lines_with(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 500; ++i) {  // at most 10 s
        if (pred()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return pred();
}

std::vector<fs::path> files_starting(const fs::path& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(prefix)) out.push_back(it->path());
    return out;
}

}  // namespace

TEST(UnsavedChanges, DiskFullIsToldThenTheRetrySavesEverything) {
    TestServer server;
    Store& store = server.state().store;
    ASSERT_EQ(store.save(), std::nullopt);
    store.set_file_ops(kFullDisk);

    const char* names[] = {"Asha", "Bina", "Chetan"};
    for (const char* name : names) {
        const HttpReply r = server.request("POST", "/api/customers", customer_body(name));
        EXPECT_EQ(r.status, 200) << "the answer stays as it is: " << r.body;
        EXPECT_EQ(r.header("X-Store-Saved"), "false") << name;
    }
    EXPECT_EQ(Json::parse(server.request("GET", "/api/customers").body).size(), 3u);
    EXPECT_EQ(read_json<AppData>(read_file(store.file())).customers.size(), 0u);

    const HttpReply status = server.request("GET", "/api/store/status");
    ASSERT_EQ(status.status, 200);
    const Json s = Json::parse(status.body);
    EXPECT_EQ(s["saved"], false);
    EXPECT_EQ(s["error"], "Save failed: No space left on device");
    EXPECT_EQ(s["unsaved_changes"], 3);
    EXPECT_TRUE(
        std::regex_match(s["since"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00)")))
        << s["since"];
    EXPECT_EQ(count_lines_with(read_file(server.crash_log()), "Save failed: No space left on device"), 1u)
        << "one line at the first failure, not one per change";

    // The disk has room again: the background retry writes every change.
    store.set_file_ops(system_file_ops());
    {
        SaveRetry retry(store, {.first = 10ms, .max = 40ms});
        EXPECT_TRUE(eventually([&] { return store.saved(); }));
    }
    EXPECT_EQ(server.request("GET", "/api/store/status").body, R"({"saved":true})");
    EXPECT_EQ(read_json<AppData>(read_file(store.file())).customers.size(), 3u);
    const std::string log = read_file(server.crash_log());
    EXPECT_EQ(count_lines_with(log, "Store saved again; 3 unsaved change(s)"), 1u) << log;

    const HttpReply after = server.request("POST", "/api/customers", customer_body("Deepa"));
    EXPECT_EQ(after.header("X-Store-Saved"), "true");
    EXPECT_EQ(server.request("GET", "/api/customers").header("X-Store-Saved"), std::nullopt)
        << "reads carry no save header";
}

TEST(UnsavedChanges, RetryBacksOffWhileTheDiskStaysFull) {
    TempDir tmp;
    Store store(tmp.path / "data.json", new_store());
    store.set_file_ops(kFullDisk);
    EXPECT_TRUE(store.save().has_value());
    {
        SaveRetry retry(store, {.first = 1ms, .max = 8ms});
        std::this_thread::sleep_for(100ms);
    }  // stopped and joined here
    const SaveStatus s = store.save_status();
    EXPECT_FALSE(s.saved);
    EXPECT_EQ(s.unsaved_changes, 1u) << "retries are not changes";
    EXPECT_EQ(SaveRetry::delay_after(0, {.first = 2000ms, .max = 60000ms}), 2000ms);
    EXPECT_EQ(SaveRetry::delay_after(3, {.first = 2000ms, .max = 60000ms}), 16000ms);
    EXPECT_EQ(SaveRetry::delay_after(10, {.first = 2000ms, .max = 60000ms}), 60000ms);
}

namespace {

struct RunningProgram {
    TempDir tmp;
    fs::path roam = tmp.path / "roam", local = tmp.path / "local";
    fs::path data_dir = roam / "Copperquill", log_dir = local / "Copperquill";
    std::unique_ptr<Program> program;
    int port = -1;

    void start() {
        program = std::make_unique<Program>(std::vector<std::string>{"--headless", "--port", "0"}, roam, local);
        port = headless_port(program->first_line());
    }
    HttpReply request(const std::string& method, const std::string& target, const std::string& body = {}) {
        Connection c(port);
        return c.request(method, target, body);
    }
};

}  // namespace

TEST(UnsavedChanges, ExitSavesOnceMoreElseKeepsAnEmergencyCopy) {
    struct Case {
        const char* name;
        int signal;
        bool disk_fixed_before_exit;
    };
    const Case cases[] = {
        {"SIGTERM, store file still read-only", SIGTERM, false},
        {"SIGINT, store file still read-only", SIGINT, false},
        {"SIGHUP (the terminal closed), store file still read-only", SIGHUP, false},
        {"SIGTERM, store file writable again", SIGTERM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p;
        p.start();
        ASSERT_GT(p.port, 0);
        const fs::path store_file = p.data_dir / "data.json";
        // A store file without any write bit is never replaced, even for root.
        fs::permissions(store_file, fs::perms::owner_read);

        const HttpReply saved = p.request("POST", "/api/customers", customer_body("Kept Customer"));
        EXPECT_EQ(saved.status, 200);
        EXPECT_EQ(saved.header("X-Store-Saved"), "false");
        const Json status = Json::parse(p.request("GET", "/api/store/status").body);
        EXPECT_EQ(status["error"], "Save failed: Permission denied");

        if (c.disk_fixed_before_exit) fs::permissions(store_file, fs::perms::owner_read | fs::perms::owner_write);
        ::kill(p.program->pid(), c.signal);
        p.program->wait();
        EXPECT_FALSE(p.program->running());

        const auto copies = files_starting(p.log_dir, "data.unsaved-");
        const std::string log = read_file(p.log_dir / "crash.log");
        if (c.disk_fixed_before_exit) {
            EXPECT_TRUE(copies.empty());
            EXPECT_EQ(read_json<AppData>(read_file(store_file)).customers.size(), 1u);
            EXPECT_NE(log.find("Store saved on exit."), std::string::npos) << log;
        } else {
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_TRUE(
                std::regex_match(copies[0].filename().string(), std::regex(R"(data\.unsaved-\d{8}T\d{6}Z\.json)")));
            const AppData copy = read_json<AppData>(read_file(copies[0]));
            ASSERT_EQ(copy.customers.size(), 1u);
            EXPECT_EQ(copy.customers[0].name, "Kept Customer");
            EXPECT_EQ(read_json<AppData>(read_file(store_file)).customers.size(), 0u);
            EXPECT_NE(log.find("are kept in " + copies[0].string()), std::string::npos) << log;
            // Headless, the user reads it on standard error.
            const std::string err = p.program->standard_error();
            EXPECT_NE(err.find("They are kept in " + copies[0].string()), std::string::npos) << err;
        }
    }
}

TEST(UnsavedChanges, NothingUnsavedLeavesNoCopyAndTheStoreFileWhole) {
    RunningProgram p;
    p.start();
    ASSERT_GT(p.port, 0);
    // The day's first save writes the store file whole; the later ones go to the journal.
    for (const char* name : {"Saved", "Journalled", "Also journalled"})
        EXPECT_EQ(p.request("POST", "/api/customers", customer_body(name)).header("X-Store-Saved"), "true");
    EXPECT_GT(fs::file_size(p.data_dir / "data.journal"), 24u);
    ::kill(p.program->pid(), SIGTERM);
    p.program->wait();
    EXPECT_FALSE(p.program->running());
    EXPECT_TRUE(files_starting(p.log_dir, "data.unsaved-").empty());
    // A clean exit leaves the store file whole, for any reader, and the journal empty.
    EXPECT_EQ(read_json<AppData>(read_file(p.data_dir / "data.json")).customers.size(), 3u);
    EXPECT_EQ(fs::file_size(p.data_dir / "data.journal"), 24u);
}

TEST(StoreFileAtStart, ADamagedFileIsAnnouncedInTheStatus) {
    RunningProgram p;
    fs::create_directories(p.data_dir);
    write_file(p.data_dir / "data.json", "{\"profile\": tru");
    p.start();
    ASSERT_GT(p.port, 0);
    const Json status = Json::parse(p.request("GET", "/api/store/status").body);
    EXPECT_EQ(status["saved"], true);
    ASSERT_TRUE(status.contains("recovered_from"));
    const std::string aside = status["recovered_from"];
    EXPECT_TRUE(std::regex_match(aside, std::regex(R"(data\.corrupt-\d{8}T\d{6}Z(-\d+)?\.json)"))) << aside;
    EXPECT_EQ(read_file(p.data_dir / aside), "{\"profile\": tru");
}

TEST(StoreFileAtStart, NotARegularFileIsRefused) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
        const char* kind;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }, "a FIFO"},
        {"folder", [](const fs::path& f) { fs::create_directory(f); }, "a folder"},
        {"device", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }, "a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningProgram p;
        fs::create_directories(p.data_dir);
        c.make(p.data_dir / "data.json");
        p.program = std::make_unique<Program>(std::vector<std::string>{"--headless", "--port", "0"}, p.roam, p.local);
        EXPECT_EQ(p.program->wait(), 1);
        const std::string log = read_file(p.log_dir / "crash.log");
        EXPECT_NE(log.find("is " + std::string(c.kind) + ", not a regular file"), std::string::npos) << log;
    }
}
