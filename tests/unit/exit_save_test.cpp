// The exit path's last save: a save under way is waited for (a few seconds at
// most), and changes that cannot reach the store file are copied to the first
// folder that takes them, the user told where or that none could.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "app/exit_save.hpp"
#include "platform/file_calls.hpp"
#include "store/json_read.hpp"
#include "support/scoped_env.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every file of a save fails to open: the data folder's disk is full.
const FileOps kFullDisk = [] {
    FileOps ops = system_file_ops();
    ops.open = [](const char*, int, mode_t) {
        errno = ENOSPC;
        return -1;
    };
    return ops;
}();

// Folders whose name holds "full-disk" are on a full disk; the rest write.
const FileOps kSomeFoldersFull = [] {
    FileOps ops = system_file_ops();
    ops.open = [](const char* path, int flags, mode_t mode) {
        if (std::strstr(path, "full-disk") != nullptr) {
            errno = ENOSPC;
            return -1;
        }
        return platform::open_fd(path, flags, mode);
    };
    return ops;
}();

// A save whose writes wait until the test lets them through.
std::atomic<bool> g_write_started{false};
std::atomic<bool> g_write_released{false};
const FileOps kHeldWrites = [] {
    FileOps ops = system_file_ops();
    ops.write = [](int fd, const void* data, size_t size) {
        g_write_started = true;
        while (!g_write_released) std::this_thread::sleep_for(5ms);
        return platform::write_fd(fd, data, size);
    };
    return ops;
}();

void add_customer(Store& store, const std::string& name) {
    store.write([&](AppData& d) {
        Customer c = record_defaults<Customer>();
        c.id = "cust-" + name;
        c.name = name;
        d.customers.push_back(c);
    });
}

// A request adds `name` and saves; its writes are held until g_write_released.
// Returns the request's thread once its save is writing.
std::thread start_held_save(Store& store, const std::string& name) {
    store.set_file_ops(kHeldWrites);
    g_write_started = false;
    g_write_released = false;
    add_customer(store, name);
    std::thread request([&store] { (void)store.save(); });
    while (!g_write_started) std::this_thread::sleep_for(1ms);
    return request;
}

std::vector<fs::path> copies_in(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with("data.unsaved-")) out.push_back(it->path());
    return out;
}

struct ExitSaveTest : ::testing::Test {
    TempDir tmp;
    ScopedEnv env;
    fs::path store_file = tmp.path / "data" / "data.json";
    Store store{store_file, new_store()};

    void SetUp() override {
        env.set("LOCALAPPDATA", (tmp.path / "crash-log").string());  // where the crash log goes
        fs::create_directories(store_file.parent_path());
        store.set_daily_backups(false);
    }
};

TEST_F(ExitSaveTest, TheCopyGoesToTheFirstFolderThatTakesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // "blocked-*": a file stands where the folder would be
        int expected;                      // index of the folder holding the copy, -1: none
    };
    const Case cases[] = {
        {"log folder", {"log", "data", "temp", "home"}, 0},
        {"log folder on the full disk", {"log-full-disk", "data", "temp", "home"}, 1},
        {"log and data folders on the full disk", {"log-full-disk", "data-full-disk", "temp", "home"}, 2},
        {"only the home folder", {"log-full-disk", "data-full-disk", "blocked-temp", "home"}, 3},
        {"nowhere", {"log-full-disk", "data-full-disk", "blocked-temp", "home-full-disk"}, -1},
    };
    store.set_file_ops(kFullDisk);
    add_customer(store, "Asha");
    ASSERT_NE(store.save(), std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path root = tmp.path / c.name;
        ExitSave how;
        fs::create_directories(root);
        for (const std::string& f : c.folders) {
            how.copy_folders.push_back(root / f);
            if (f.starts_with("blocked")) write_file(root / f, "not a folder");
        }
        how.ops = kSomeFoldersFull;
        const std::optional<std::string> text = save_before_exit(store, how);
        ASSERT_TRUE(text.has_value()) << "the store file lacks the change: the user is told";
        for (std::size_t i = 0; i < how.copy_folders.size(); ++i) {
            const auto copies = copies_in(how.copy_folders[i]);
            if (static_cast<int>(i) != c.expected) {
                EXPECT_TRUE(copies.empty()) << how.copy_folders[i];
                continue;
            }
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(read_json<AppData>(read_file(copies[0])).customers.at(0).name, "Asha");
            EXPECT_NE(text->find("They are kept in " + copies[0].string()), std::string::npos) << *text;
        }
        if (c.expected < 0) {
            EXPECT_NE(text->find("could not copy them"), std::string::npos) << *text;
            for (const fs::path& f : how.copy_folders) EXPECT_NE(text->find(f.string()), std::string::npos) << *text;
        }
    }
}

TEST_F(ExitSaveTest, FolderListInOrderWithoutRepeats) {
    EXPECT_EQ(emergency_copy_folders("/l", "/d", "/tmp", "/home/a"),
              (std::vector<fs::path>{"/l", "/d", "/tmp", "/home/a"}));
    EXPECT_EQ(emergency_copy_folders("/tmp/Copperquill", "/tmp/Copperquill/", "/tmp", ""),
              (std::vector<fs::path>{"/tmp/Copperquill", "/tmp"}));
}

// A request's save is writing when the exit comes: the exit waits for it,
// and the store file holds the change when the process may end.
TEST_F(ExitSaveTest, AnExitWaitsForASaveUnderWay) {
    std::thread request = start_held_save(store, "Bina");
    std::thread disk([] {
        std::this_thread::sleep_for(500ms);  // a slow disk, well within the wait
        g_write_released = true;
    });

    ExitSave how;
    how.copy_folders = {tmp.path / "log"};
    const std::optional<std::string> text = save_before_exit(store, how);
    const AppData on_disk = read_json<AppData>(read_file(store_file));
    EXPECT_EQ(text, std::nullopt);
    ASSERT_EQ(on_disk.customers.size(), 1u) << "the exit ended before the save";
    EXPECT_TRUE(copies_in(tmp.path / "log").empty());
    disk.join();
    request.join();
}

// A save that hangs (a network folder gone) holds the exit up only so long:
// the changes are copied instead.
TEST_F(ExitSaveTest, ASaveThatHangsIsWaitedForOnlyAFewSeconds) {
    // Left alive, as the program's store is: the exit's own retry still waits
    // for the hung save when this test ends. Held from a static, so a leak
    // checker sees it kept rather than lost.
    static Store* const kept = new Store(store_file, new_store());
    Store& hung = *kept;
    hung.set_daily_backups(false);
    std::thread request = start_held_save(hung, "Chetan");

    ExitSave how;
    how.copy_folders = {tmp.path / "log"};
    how.save_wait = 300ms;
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> text = save_before_exit(hung, how);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("did not finish"), std::string::npos) << *text;
    const auto copies = copies_in(tmp.path / "log");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_json<AppData>(read_file(copies[0])).customers.at(0).name, "Chetan");

    g_write_released = true;
    request.join();
}

}  // namespace
