// Saves against a disk that fails: every file-system call of a save fails in
// turn, once and from then on, and the store file must survive each of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "store/store.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

enum Op { kOpen, kWrite, kFsync, kClose, kRename, kReserve, kTruncate, kOpCount };
const char* const kOpNames[] = {"open", "write", "fsync", "close", "rename", "reserve", "truncate"};

// errno 0 on a write means "write fewer bytes than asked" rather than fail.
struct Fault {
    Op op;
    int from_call;  // 1-based count of calls of `op` within one save
    bool persistent;
    int err;
};

// One call made by a save: which operation, on which of the three paths.
struct Call {
    Op op;
    std::string target;  // "tmp", "file" or "dir"
    int nth;             // 1-based among the calls of `op`
};

// The function pointers of FileOps cannot carry state, so the injector is one
// object shared by the wrappers; tests in this file run one at a time.
struct Injector {
    std::vector<Fault> faults;
    std::array<int, kOpCount> calls{};
    std::map<int, std::string> fd_target;
    std::vector<Call> trace;
    fs::path dir;

    void reset(std::vector<Fault> f) {
        faults = std::move(f);
        calls = {};
        fd_target.clear();
        trace.clear();
    }
    std::string target_of(const char* path) const {
        const fs::path p(path);
        if (p == dir) return "dir";
        return p.extension() == ".tmp" ? "tmp" : "file";
    }
    // Counts the call and returns the fault that applies to it, if any.
    const Fault* enter(Op op, const std::string& target) {
        const int n = ++calls[op];
        trace.push_back({op, target, n});
        for (const Fault& f : faults)
            if (f.op == op && (n == f.from_call || (f.persistent && n > f.from_call))) return &f;
        return nullptr;
    }
    int fail(const Fault* f) {
        errno = f->err;
        return -1;
    }
};
Injector g;

const FileOps kFaultyOps{
    .open =
        [](const char* path, int flags, mode_t mode) {
            const std::string target = g.target_of(path);
            if (const Fault* f = g.enter(kOpen, target)) return g.fail(f);
            const int fd = ::open(path, flags, mode);
            if (fd >= 0) g.fd_target[fd] = target;
            return fd;
        },
    .write = [](int fd, const void* data, size_t size) -> ssize_t {
        const Fault* f = g.enter(kWrite, g.fd_target[fd]);
        if (f && f->err == 0) return ::write(fd, data, std::min<size_t>(size, 4093));
        if (f) return g.fail(f);
        return ::write(fd, data, size);
    },
    .fsync =
        [](int fd) {
            if (const Fault* f = g.enter(kFsync, g.fd_target[fd])) return g.fail(f);
            return ::fsync(fd);
        },
    .close =
        [](int fd) {
            const Fault* f = g.enter(kClose, g.fd_target[fd]);
            g.fd_target.erase(fd);
            ::close(fd);  // the descriptor is gone either way, as with a real failing close
            return f ? g.fail(f) : 0;
        },
    .rename =
        [](const char* from, const char* to) {
            if (const Fault* f = g.enter(kRename, g.target_of(to))) return g.fail(f);
            return ::rename(from, to);
        },
    .reserve =
        [](int fd, off_t size) {
            if (const Fault* f = g.enter(kReserve, g.fd_target[fd])) return g.fail(f);
            return system_file_ops().reserve(fd, size);
        },
    .truncate =
        [](int fd, off_t size) {
            if (const Fault* f = g.enter(kTruncate, g.fd_target[fd])) return g.fail(f);
            return ::ftruncate(fd, size);
        },
};

// A store a little over two write chunks long, so a save makes several writes.
AppData sizeable_store() {
    AppData d = new_store();
    for (int i = 0; i < 24; ++i) {
        Product p = read_json<Product>(kProductJson);
        p.id = "prod-10" + std::to_string(i);
        p.description = std::string(100 * 1024, 'a' + i % 26);
        d.products.push_back(p);
    }
    return d;
}

void add_transporter(Store& store, const std::string& name) {
    store.write([&](AppData& d) { d.transporters.push_back({"tr-" + name, name, "", "", ""}); });
}

// Whether a save must still succeed when `call` fails with `err`.
bool save_survives(const Call& call, int err) {
    if (call.target == "dir") return true;                      // syncing the folder is best effort
    if (call.op == kReserve && err == EOPNOTSUPP) return true;  // no reservation on this disk
    if (call.op == kRename && err == EBUSY) return true;        // rewritten in place instead
    return false;
}

std::vector<int> errors_for(Op op) {
    switch (op) {
        case kWrite: return {ENOSPC, EIO};
        case kRename: return {EIO, EBUSY};
        case kReserve: return {ENOSPC, EOPNOTSUPP};
        case kOpen: return {EMFILE};
        default: return {EIO};
    }
}

struct Scenario {
    const char* name;
    std::vector<Fault> base;  // faults present in every save of the scenario
};

const Scenario kScenarios[] = {
    {"store file replaced by rename", {}},
    {"store file cannot be replaced (bind mount), rewritten in place", {{kRename, 1, true, EBUSY}}},
};

// Runs one save of `store` with `faults`; returns its result.
std::optional<std::string> faulty_save(Store& store, const fs::path& dir, std::vector<Fault> faults) {
    g.dir = dir;
    g.reset(std::move(faults));
    store.set_file_ops(kFaultyOps);
    auto result = store.save();
    store.set_file_ops(system_file_ops());
    return result;
}

}  // namespace

TEST(SaveFaults, EveryCallOfASaveFailingOnceOrForGood) {
    const AppData base = sizeable_store();
    for (const Scenario& sc : kScenarios) {
        // The calls a clean save makes in this scenario.
        std::vector<Call> calls;
        {
            TempDir tmp;
            Store store(tmp.path / "data.json", base);
            ASSERT_EQ(faulty_save(store, tmp.path, sc.base), std::nullopt) << sc.name;
            calls = g.trace;
        }
        ASSERT_GE(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.op == kWrite; }), 3)
            << "the store should take several writes";

        for (const Call& call : calls) {
            for (int err : errors_for(call.op)) {
                for (bool persistent : {false, true}) {
                    if (!sc.base.empty() && call.op == kRename) continue;  // already failing
                    const std::string label = std::string(sc.name) + ": " + kOpNames[call.op] + " #" +
                                              std::to_string(call.nth) + " on " + call.target + " fails with " +
                                              std::strerror(err) + (persistent ? " from then on" : " once");
                    TempDir tmp;
                    const fs::path file = tmp.path / "data.json";
                    Store store(file, base);
                    const std::string old_text = store.file_text();
                    write_file(file, old_text);

                    add_transporter(store, "first");
                    const std::string first_text = store.file_text();
                    std::vector<Fault> faults = sc.base;
                    faults.push_back({call.op, call.nth, persistent, err});
                    const auto result = faulty_save(store, tmp.path, faults);

                    if (save_survives(call, err)) {
                        EXPECT_EQ(result, std::nullopt) << label;
                        EXPECT_EQ(read_file(file), first_text) << label;
                    } else {
                        ASSERT_TRUE(result.has_value()) << label;
                        const std::string on_disk = read_file(file);
                        if (on_disk != old_text) {
                            // Only a failure in the middle of the in-place rewrite may
                            // touch the file; the full copy waits in data.tmp.
                            EXPECT_FALSE(sc.base.empty()) << label;
                            EXPECT_EQ(call.target, "file") << label;
                            EXPECT_EQ(read_file(tmp.path / "data.tmp"), first_text) << label;
                            EXPECT_EQ(load_store(file), read_json<AppData>(first_text)) << label;
                        }
                    }
                    EXPECT_TRUE(store.read([](const AppData& d) {
                        return d.transporters.size() == 1 && d.transporters[0].name == "first";
                    })) << label;

                    // The disk recovers (apart from the scenario's own condition):
                    // the next save writes both changes.
                    add_transporter(store, "second");
                    EXPECT_EQ(faulty_save(store, tmp.path, sc.base), std::nullopt) << label;
                    EXPECT_EQ(read_file(file), store.file_text()) << label;
                    EXPECT_EQ(read_json<AppData>(read_file(file)).transporters.size(), 2u) << label;
                    EXPECT_FALSE(fs::exists(tmp.path / "data.tmp")) << label;
                }
            }
        }
    }
}

TEST(SaveFaults, ShortAndInterruptedWritesStillWriteEveryByte) {
    const AppData base = sizeable_store();
    for (const Scenario& sc : kScenarios) {
        for (const Fault& f : {Fault{kWrite, 1, true, 0}, Fault{kWrite, 2, false, EINTR}}) {
            TempDir tmp;
            Store store(tmp.path / "data.json", base);
            std::vector<Fault> faults = sc.base;
            faults.push_back(f);
            EXPECT_EQ(faulty_save(store, tmp.path, faults), std::nullopt) << sc.name;
            EXPECT_EQ(read_file(tmp.path / "data.json"), store.file_text()) << sc.name;
        }
    }
}

TEST(SaveFaults, FailureMessagesAndRealDiskConditions) {
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        void (*prepare)(const fs::path& dir);
        const char* message;
    };
    const Case cases[] = {
        {"temporary file cannot be created", {{kOpen, 1, true, EACCES}}, nullptr, "Permission denied"},
        {"disk full while writing the temporary file", {{kWrite, 1, true, ENOSPC}}, nullptr, "No space left on device"},
        {"rename fails with an I/O error: no in-place write",
         {{kRename, 1, true, EIO}},
         nullptr,
         "Save failed: Input/output error"},
        {"rename refused and the store file cannot be opened",
         {{kRename, 1, true, EBUSY}, {kOpen, 2, true, EACCES}},
         nullptr,
         "Save failed: Permission denied"},
        {"rename refused and no room for the in-place write",
         {{kRename, 1, true, EBUSY}, {kReserve, 1, true, ENOSPC}},
         nullptr,
         "Save failed: No space left on device"},
        {"read-only store file",
         {},
         [](const fs::path& dir) { fs::permissions(dir / "data.json", fs::perms::owner_read); },
         "Save failed: Permission denied"},
        {"a full disk under the temporary file",
         {},
         [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "data.tmp"); },
         "No space left on device"},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        const fs::path file = tmp.path / "data.json";
        Store store(file, new_store());
        ASSERT_EQ(store.save(), std::nullopt);
        const std::string old_text = read_file(file);
        if (c.prepare) c.prepare(tmp.path);

        add_transporter(store, "kept");
        EXPECT_EQ(faulty_save(store, tmp.path, c.faults), std::optional<std::string>(c.message)) << c.name;
        EXPECT_EQ(read_file(file), old_text) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp.path / "data.tmp"))) << c.name;

        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(store.save(), std::nullopt) << c.name;
        EXPECT_EQ(read_json<AppData>(read_file(file)).transporters.size(), 1u) << c.name;
    }
}

TEST(SaveFaults, LoadRecoversTheCopyLeftByAFailedInPlaceRewrite) {
    struct Case {
        const char* name;
        bool tmp_complete;
    };
    for (const Case& c : {Case{"complete copy", true}, Case{"partial copy", false}}) {
        TempDir tmp;
        const fs::path file = tmp.path / "data.json";
        AppData d = new_store();
        d.transporters.push_back({"tr-77", "Blue Dart", "", "", ""});
        const std::string text = to_json(d, {.indent = true, .secrets = SecretMode::protect});
        write_file(file, text.substr(0, text.size() / 2) + std::string(40, '\0'));
        write_file(tmp.path / "data.tmp", c.tmp_complete ? text : text.substr(0, text.size() - 3));
        EXPECT_EQ(load_store(file), c.tmp_complete ? d : new_store()) << c.name;
    }
}
