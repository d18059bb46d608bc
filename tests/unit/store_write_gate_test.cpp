// The store's write guard: once it refuses, no change is made, nothing is
// written (store file, journal, fold), and the save status says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/journal_file.hpp"
#include "store/save_retry.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"

namespace cq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> g_log;
void remember(const std::string& line) { g_log.push_back(line); }

Party customer(const std::string& id) {
    Party p = record_defaults<Party>();
    p.id = id;
    p.name = id;
    return p;
}

void add_customer(Store& s, const std::string& id) {
    s.write_tracked([&](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer(id)); });
}

std::size_t customers(const Store& s) {
    return s.read([](const AppData& d) { return d.customers.size(); });
}

// A store with a journal whose guard answers what `refusal` holds.
struct GuardedStore {
    TempDir tmp;
    fs::path file = tmp.path / "data.json";
    std::unique_ptr<Store> store;
    std::optional<std::string> refusal;
    int asked = 0;

    GuardedStore() {
        g_log.clear();
        write_file(file, store_json());
        JournalLoad journal;
        AppData data = load_store(file, {}, remember, nullptr, &journal);
        store = std::make_unique<Store>(file, std::move(data));
        store->set_daily_backups(false);
        store->set_event_log(remember);
        store->use_journal(journal);
        store->set_write_guard([this] {
            ++asked;
            return refusal;
        });
    }
    // The store's files as they are on disk.
    std::string files() const { return read_file(file) + "\n--journal--\n" + read_file(journal_path_for(file)); }
};

const std::string kLost = "the data folder was moved while Copperquill was running";

TEST(StoreWriteGate, ARefusalStopsEveryChangeAndWriteForGood) {
    GuardedStore s;
    add_customer(*s.store, "cust-1");
    ASSERT_EQ(s.store->save(), std::nullopt);
    EXPECT_GT(s.asked, 0) << "asked before the change and before the save";
    const std::string on_disk = s.files();
    EXPECT_EQ(s.store->save_status().read_only, "");

    s.refusal = kLost;
    try {
        add_customer(*s.store, "cust-2");
        ADD_FAILURE() << "the change went through";
    } catch (const Failure& r) {
        EXPECT_EQ(r.kind, FailureKind::unavailable);
        EXPECT_EQ(std::string(r.what()), kLost);
    }
    EXPECT_EQ(customers(*s.store), 1u) << "nothing changed";
    EXPECT_FALSE(s.store->poisoned());
    EXPECT_EQ(s.store->save(), kLost);
    EXPECT_EQ(s.store->compact(), kLost);
    EXPECT_EQ(s.files(), on_disk) << "neither the store file nor the journal was written";

    const SaveStatus status = s.store->save_status();
    EXPECT_TRUE(status.saved) << "no change was lost: the refused one was never made";
    EXPECT_EQ(status.unsaved_changes, 0u);
    EXPECT_EQ(status.read_only, kLost);
    EXPECT_EQ(s.store->read_only_reason(), kLost);

    // A guard that would allow it again is not asked: another copy may have
    // written the files meanwhile.
    s.refusal.reset();
    const int asked = s.asked;
    EXPECT_THROW(add_customer(*s.store, "cust-3"), Failure);
    EXPECT_FALSE(s.store->check_write_guard());
    EXPECT_EQ(s.asked, asked);
    EXPECT_EQ(s.files(), on_disk);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), kLost), 1) << "told once";
}

// The lock lost between a change and its save: the change stays in memory
// (for the copy made at exit), counted as unsaved, and is never written.
TEST(StoreWriteGate, AChangeMadeBeforeTheRefusalIsKeptUnsaved) {
    GuardedStore s;
    const std::string on_disk = s.files();
    add_customer(*s.store, "cust-1");
    s.refusal = kLost;
    EXPECT_EQ(s.store->save(), kLost);
    EXPECT_EQ(s.store->retry_save(), kLost);
    EXPECT_EQ(s.files(), on_disk);

    const SaveStatus status = s.store->save_status();
    EXPECT_FALSE(status.saved);
    EXPECT_EQ(status.unsaved_changes, 1u);
    EXPECT_EQ(status.read_only, kLost);
    EXPECT_NE(s.store->file_text().find("\"cust-1\""), std::string::npos);
}

// Nobody writing: the background retry's look finds the refusal on its own.
TEST(StoreWriteGate, TheBackgroundRetryAsksTheGuardWhileAllIsSaved) {
    GuardedStore s;
    s.refusal = kLost;
    {
        SaveRetry retry(*s.store, {.first = 5ms, .max = 40ms});
        for (int i = 0; i < 400 && s.store->read_only_reason().empty(); ++i) std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(s.store->read_only_reason(), kLost);
    EXPECT_TRUE(s.store->save_status().saved);
}

TEST(StoreWriteGate, WithoutAGuardWritingIsAllowed) {
    TempDir tmp;
    Store store(tmp.path / "data.json", new_store());
    EXPECT_TRUE(store.check_write_guard());
    add_customer(store, "cust-1");
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_EQ(store.save_status().read_only, "");
}

}  // namespace
}  // namespace cq::test
