// The single-instance lock as start-up wires it to the store, with the
// platform's lock replaced: no lock to be had (read-only from the start), a
// lock lost while running (writing stops), and another copy running.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "api/app_state.hpp"
#include "api/make_request.hpp"
#include "api/routes.hpp"
#include "updater/update_key.hpp"
#include "app/read_only_load.hpp"
#include "app/single_instance.hpp"
#include "store/backups.hpp"
#include "store/journal_file.hpp"
#include "unit/store_fixtures.hpp"

namespace cq::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::FolderLockClaim;
using platform::LockCheck;
using platform::LockOutcome;
using platform::LockState;

std::vector<std::string> g_log;
void remember(const std::string& line) { g_log.push_back(line); }

// A lock whose checks answer what the test sets.
struct FakeLock final : platform::FolderLock {
    LockCheck next;
    LockCheck check() override { return next; }
};

LockTaker answering(LockOutcome outcome, std::string reason = {}, std::shared_ptr<FakeLock>* keep = nullptr) {
    return [=](const fs::path&, std::string_view) {
        FolderLockClaim claim;
        claim.outcome = outcome;
        claim.reason = reason;
        if (outcome == LockOutcome::taken) {
            auto lock = std::make_unique<FakeLock>();
            // The test keeps a handle on the lock the store's guard asks.
            if (keep) *keep = std::shared_ptr<FakeLock>(std::shared_ptr<FakeLock>{}, lock.get());
            claim.lock = std::move(lock);
        }
        return claim;
    };
}

std::map<std::string, std::string> folder_bytes(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        out[entry.path().lexically_relative(folder).string()] = entry.is_regular_file() ? read_file(entry.path()) : "";
    return out;
}

// The program's state as start-up leaves it for a copy that goes on.
struct Started {
    TempDir tmp;
    fs::path store_file = tmp.path / "data.json";
    InstanceCheck check;
    AppState state{store_file, new_store()};
    UpdaterStatus updater{release_update_key()};
    Context ctx{state, updater};

    explicit Started(const LockTaker& take) : check(claim_single_instance(tmp.path, 19280, take)) {
        g_log.clear();
        state.store.set_event_log(remember);
        state.store.set_write_guard(instance_write_guard(check, tmp.path, remember));
        (void)state.store.check_write_guard();
    }
    Response ask(const std::string& method, const std::string& target, const std::string& body = {}) {
        return dispatch(ctx, make_request(method, target, body));
    }
    Json status() { return Json::parse(ask("GET", "/api/store/status").body); }
};

const std::string kCustomer = R"({"id":"","name":"Asha Traders","gstin":"","pan":"","email":"","phone":"",)"
                              R"("address":"","state_name":"","state_code":""})";

// Every kind of change: a record, a delete, a restore, the company.
void expect_changes_refused(Started& s, const std::string& message) {
    const struct {
        const char* method;
        const char* target;
        std::string body;
    } changes[] = {
        {"POST", "/api/customers", kCustomer},
        {"DELETE", "/api/customers/cust-1", ""},
        {"POST", "/api/restore", to_json(new_store())},
        {"POST", "/api/backups/restore", R"({"name":"data-2026-03-05.json"})"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const Response r = s.ask(c.method, c.target, c.body);
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(Json::parse(r.body).value("error", ""), message);
    }
    EXPECT_EQ(s.state.store.read([](const AppData& d) { return d.customers.size(); }), 0u);
}

TEST(InstanceLock, WithoutALockNothingIsWrittenAndTheStatusSaysWhy) {
    Started s(answering(LockOutcome::unavailable, "the folder cannot be locked: No locks available"));
    ASSERT_TRUE(s.check.first);
    EXPECT_EQ(s.check.lock, nullptr);

    const std::string message = s.state.store.read_only_reason();
    EXPECT_NE(message.find("could not lock its data folder " + s.tmp.path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("No locks available"), std::string::npos) << message;
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    const fs::path backup = backup_folder(s.store_file) / "data-2026-03-05.json";
    fs::create_directories(backup.parent_path());
    write_file(backup, store_json());
    const auto before = folder_bytes(s.tmp.path);
    expect_changes_refused(s, message);

    const Json status = s.status();
    EXPECT_EQ(status["read_only"], message);
    EXPECT_EQ(status["saved"], true) << "no change was taken, so none is unsaved";
    EXPECT_EQ(s.ask("GET", "/api/customers").status, 200) << "reading goes on";
    EXPECT_EQ(folder_bytes(s.tmp.path), before) << "nothing written in the folder";
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), message), 1);
}

TEST(InstanceLock, ALostLockStopsWritingAndARenewedOneDoesNot) {
    std::shared_ptr<FakeLock> lock;
    Started s(answering(LockOutcome::taken, {}, &lock));
    ASSERT_TRUE(s.check.first);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(s.ask("POST", "/api/customers", kCustomer).status, 200);
    EXPECT_FALSE(s.status().contains("read_only"));

    lock->next = {LockState::renewed, "copperquill.lock was deleted or replaced; made again and locked"};
    EXPECT_EQ(s.ask("POST", "/api/customers", kCustomer).status, 200);
    EXPECT_NE(std::find(g_log.begin(), g_log.end(),
                        "Single-instance lock: copperquill.lock was deleted or replaced; made again and locked."),
              g_log.end());
    const std::string saved = read_file(s.store_file);

    lock->next = {LockState::lost, "the data folder " + s.tmp.path.string() + " was moved, deleted or replaced"};
    const Response refused = s.ask("POST", "/api/customers", kCustomer);
    EXPECT_EQ(refused.status, 503);
    const std::string message = Json::parse(refused.body).value("error", "");
    EXPECT_TRUE(message.starts_with("Copperquill stopped saving: the data folder " + s.tmp.path.string() +
                                    " was moved, deleted or replaced while it was running"))
        << message;
    EXPECT_NE(message.find("Close Copperquill and start it again."), std::string::npos) << message;
    EXPECT_EQ(s.status()["read_only"], message);
    EXPECT_EQ(s.state.store.read([](const AppData& d) { return d.customers.size(); }), 2u);
    EXPECT_EQ(read_file(s.store_file), saved);

    lock->next = {};  // the lock says all is well again: writing stays stopped
    EXPECT_EQ(s.ask("POST", "/api/customers", kCustomer).status, 503);
}

TEST(InstanceLock, AnotherCopyIsFoundByThePortItNotes) {
    TempDir tmp;
    // The running copy makes its note again a moment later (it was deleted).
    std::thread running([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        write_file(tmp.path / platform::kLockFileName, "19333\n");
    });
    const InstanceCheck check = claim_single_instance(tmp.path, 19280, answering(LockOutcome::held_elsewhere));
    running.join();
    EXPECT_FALSE(check.first);
    EXPECT_EQ(check.running_port, 19333);
    EXPECT_EQ(check.lock, nullptr);
    EXPECT_EQ(already_running_text(check.running_port), "Copperquill is already running at http://127.0.0.1:19333");
}

// The note of a copy of this version holds its connection token too, which
// the second start hands on with the address; the note it writes says both.
TEST(InstanceLock, AnotherCopysTokenIsReadFromItsNoteAndHandedOnWithTheAddress) {
    TempDir tmp;
    const std::string token(64, 'c');
    write_file(tmp.path / platform::kLockFileName, "19333\n" + token + "\n");
    const InstanceCheck check = claim_single_instance(tmp.path, 19280, answering(LockOutcome::held_elsewhere));
    EXPECT_EQ(check.running_port, 19333);
    EXPECT_EQ(check.running_token, token);
    EXPECT_EQ(already_running_text(check.running_port, check.running_token),
              "Copperquill is already running at http://127.0.0.1:19333/?token=" + token);
    EXPECT_EQ(already_running_text(std::nullopt, token), "Copperquill is already running");

    std::string noted;
    const LockTaker noting = [&](const fs::path&, std::string_view note) {
        noted = note;
        return FolderLockClaim{LockOutcome::taken, std::make_unique<FakeLock>(), {}};
    };
    (void)claim_single_instance(tmp.path, 19280, noting, token);
    EXPECT_EQ(noted, "19280\n" + token + "\n");
}

// load_store cuts a torn journal, sets a damaged file aside and writes a new
// store where there is none; loaded without the lock, the folder is only read.
TEST(InstanceLock, TheReadOnlyLoadLeavesTheFolderAsItWas) {
    TempDir data, work;
    const fs::path file = data.path / "data.json";
    {
        write_file(file, store_json());
        JournalLoad journal;
        Store store(file, load_store(file, {}, nullptr, nullptr, &journal));
        store.set_daily_backups(false);
        store.use_journal(journal);
        store.write([](AppData& d) {
            Party p = record_defaults<Party>();
            p.id = "cust-7";
            p.name = "Journalled";
            d.customers.push_back(p);
        });
        ASSERT_EQ(store.save(), std::nullopt);
        store.write_tracked([](DocumentWrite& w) { w.part(&AppData::customers)[0].name = "Journalled again"; });
        ASSERT_EQ(store.save(), std::nullopt);
    }
    {
        std::ofstream journal(journal_path_for(file), std::ios::binary | std::ios::app);
        journal.write("\x10\x00\x00", 3);  // a torn tail
    }
    const auto before = folder_bytes(data.path);
    ASSERT_EQ(before.count("data.journal"), 1u);

    const AppData loaded = load_store_untouched(file, work.path, {}, nullptr);
    ASSERT_EQ(loaded.customers.size(), 1u);
    EXPECT_EQ(loaded.customers[0].name, "Journalled again") << "the journal was replayed";
    EXPECT_EQ(folder_bytes(data.path), before);
    EXPECT_EQ(fs::directory_iterator(work.path), fs::directory_iterator()) << "the private copy is gone";

    // A damaged file, and no file at all.
    write_file(file, "{\"profile\": tru");
    const auto damaged = folder_bytes(data.path);
    EXPECT_EQ(load_store_untouched(file, work.path, {}, nullptr).customers.size(), 0u);
    EXPECT_EQ(folder_bytes(data.path), damaged);
    TempDir empty;
    (void)load_store_untouched(empty.path / "data.json", work.path, {}, nullptr);
    EXPECT_EQ(fs::directory_iterator(empty.path), fs::directory_iterator());
}

}  // namespace
}  // namespace cq::test
