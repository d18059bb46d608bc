#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <unistd.h>

#include "platform/file_calls.hpp"
#include "store/backups.hpp"
#include "store/crc32c.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> g_log;
void remember(const std::string& line) { g_log.push_back(line); }

bool logged(std::string_view part) {
    for (const std::string& line : g_log)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

Document doc(const std::string& id, double total = 24, const std::string& date = "2026-03-05") {
    Document d = read_json<Document>(document_json("", id));
    d.grand_total = total;
    d.date = date;
    d.company_id = "comp-1";  // as the handlers leave it (a load gives an owner to a document without one)
    return d;
}

Party customer(const std::string& id, const std::string& name) {
    Party p = record_defaults<Party>();
    p.id = id;
    p.name = name;
    return p;
}

// A store folder with a journal, and what a fresh start would load from it.
struct JournalStore {
    TempDir tmp;
    fs::path file = tmp.path / "data.json";
    std::unique_ptr<Store> store;

    JournalStore() {
        write_file(file, store_json("[" + document_json("", "bill-1") + "]", "2"));
        open();
    }
    void open() {
        JournalLoad journal;
        AppData data = load_store(file, {}, remember, nullptr, &journal);
        store = std::make_unique<Store>(file, std::move(data));
        store->set_daily_backups(false);
        store->use_journal(journal);
    }
    AppData memory() const {
        return store->read([](const AppData& d) { return d; });
    }
    AppData reload(std::string* aside = nullptr) const {
        return load_store(file, {}, remember, aside);
    }
    fs::path journal() const { return journal_path_for(file); }
    void save() { ASSERT_EQ(store->save(), std::nullopt); }
};

using Change = std::function<void(Store&)>;

void add_document(Store& s, const Document& d) {
    s.write_tracked([&](DocumentWrite& write) { write.put(d); });
}

}  // namespace

TEST(Crc32c, KnownValues) {
    EXPECT_EQ(crc32c(""), 0u);
    EXPECT_EQ(crc32c("123456789"), 0xE3069283u);
    const std::string text = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
    // Continuing over a split gives the checksum of the whole.
    EXPECT_EQ(crc32c(text.substr(13), crc32c(text.substr(0, 13))), crc32c(text));
}

// Each change is appended, the store file is left as it was, and a fresh
// start reads the same store back.
TEST(StoreJournal, EveryKindOfChangeReadsBackAfterARestart) {
    JournalStore js;
    const std::string file_before = read_file(js.file);
    const std::vector<std::pair<std::string, Change>> changes = {
        {"document added", [](Store& s) { add_document(s, doc("bill-2", 50)); }},
        {"document added and an older one edited, in one write",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 w.put(doc("bill-0", 7, "2026-01-01"));
                 Document edited = *w.find("bill-1");
                 edited.status = "Cancelled";
                 edited.items[0].description = "Ink";
                 w.put(edited);
             });
         }},
        {"two writes before one save",
         [](Store& s) {
             add_document(s, doc("bill-3", 9));
             s.write_tracked([](DocumentWrite& w) { w.part(&AppData::profile).company_name = "Acme"; });
         }},
        {"customer added", [](Store& s) { s.write_tracked([](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-1", "Ravi")); }); }},
        {"customers inserted in front and one renamed",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 auto& customers = w.part(&AppData::customers);
                 customers.insert(customers.begin(), customer("c-0", "Asha"));
                 customers.back().name = "Ravi K";
             });
         }},
        {"profile and counter",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 w.part(&AppData::profile).company_name = "Acme Traders";
                 w.part(&AppData::next_invoice_num) = 9;
             });
         }},
        {"ledger entries in front, twice before one save",
         [](Store& s) {
             for (const char* id : {"adj-1", "adj-2"})
                 s.write_tracked([&](DocumentWrite& w) {
                     w.add_to_ledger({StockAdjustment{id, "p-1", "Pen", -1, "sale", "2026-04-02 10:00", 4, ""},
                                      StockAdjustment{std::string(id) + "b", "p-2", "Ink", 2, "sale", "2026-04-02 10:00", 2, ""}});
                 });
         }},
        {"document removed",
         [](Store& s) { s.write_tracked([](DocumentWrite& w) { w.drop("bill-0"); }); }},
        {"document removed and another added",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 w.drop("bill-1");
                 w.put(doc("bill-4", 11));
             });
         }},
        {"customer removed",
         [](Store& s) { s.write_tracked([](DocumentWrite& w) { auto& c = w.part(&AppData::customers); c.erase(c.begin()); }); }},
    };
    std::size_t journal_size = 0;
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change(*js.store);
        js.save();
        EXPECT_GT(fs::file_size(js.journal()), journal_size);
        journal_size = fs::file_size(js.journal());
        EXPECT_EQ(read_file(js.file), file_before);
        EXPECT_EQ(js.reload(), js.memory());
    }
    // A save with nothing changed appends nothing.
    js.save();
    EXPECT_EQ(fs::file_size(js.journal()), journal_size);
}

// A write that does not name what it changed is saved whole, and so is a
// named write that changed a document it did not name.
// Items changed where they stand (the stock of two products far apart) are
// recorded one by one, not with everything between them.
TEST(StoreJournal, ItemsChangedApartAreRecordedAlone) {
    JournalStore js;
    js.store->write_tracked([](DocumentWrite& w) {
        for (const char* name : {"Asha", "Bharat", "Chetan", "Deepa"})
            w.part(&AppData::customers).push_back(customer(std::string("c-") + name, name));
    });
    js.save();
    const std::size_t before = fs::file_size(js.journal());
    js.store->write_tracked([](DocumentWrite& w) {
        w.part(&AppData::customers).front().name = "Asha K";
        w.part(&AppData::customers).back().name = "Deepa S";
    });
    js.save();
    const std::string record = read_file(js.journal()).substr(before);
    EXPECT_NE(record.find("Asha K"), std::string::npos);
    EXPECT_NE(record.find("Deepa S"), std::string::npos);
    EXPECT_EQ(record.find("Bharat"), std::string::npos) << record;
    EXPECT_EQ(js.reload(), js.memory());
}

TEST(StoreJournal, AnOpenWriteIsSavedWhole) {
    const std::vector<std::pair<std::string, Change>> cases = {
        {"generic write", [](Store& s) { s.write([](AppData& d) { d.documents[0].notes = "paid by cheque"; }); }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        JournalStore js;
        add_document(*js.store, doc("bill-9"));
        js.save();
        change(*js.store);
        js.save();
        EXPECT_EQ(fs::file_size(js.journal()), kJournalHeaderSize);
        EXPECT_EQ(read_json<AppData>(read_file(js.file)), js.memory());
        EXPECT_EQ(js.reload(), js.memory());
    }
}

TEST(JournalScan, TornAndDamagedRecords) {
    const StoreStamp base{100, 7};
    const std::string head = journal_header(base);
    const std::string r1 = journal_frame("{\"a\":1}"), r2 = journal_frame("{\"b\":22}"), r3 = journal_frame("{\"c\":333}");
    const std::string whole = head + r1 + r2 + r3;
    std::string flipped_middle = whole;
    flipped_middle[head.size() + r1.size() + 10] ^= 0x20;
    std::string flipped_last = whole;
    flipped_last[whole.size() - 2] ^= 0x01;
    std::string huge_length = head + r1 + r2 + "\xff\xff\xff\x7f" + r3.substr(4);
    struct Case {
        std::string name, text;
        JournalScan::Header header;
        std::size_t records;
        JournalScan::Rest rest;
    };
    using H = JournalScan::Header;
    using R = JournalScan::Rest;
    const std::vector<Case> cases = {
        {"whole", whole, H::ok, 3, R::none},
        {"header only", head, H::ok, 0, R::none},
        {"cut in a length", head + r1 + r2 + r3.substr(0, 3), H::ok, 2, R::torn},
        {"cut in a payload", whole.substr(0, whole.size() - 4), H::ok, 2, R::torn},
        {"last record's checksum wrong", flipped_last, H::ok, 2, R::torn},
        {"zeros after the last record", head + r1 + std::string(40, '\0'), H::ok, 1, R::torn},
        {"length past the end", huge_length, H::ok, 2, R::torn},
        {"damaged record with more after it", flipped_middle, H::ok, 1, R::damaged},
        {"zero length with more after it", head + r1 + std::string(8, '\0') + r2, H::ok, 1, R::damaged},
        {"other store file", journal_header({100, 8}) + r1, H::other_store, 0, R::none},
        {"short header", head.substr(0, 20), H::damaged, 0, R::none},
        {"header checksum wrong", "X" + whole.substr(1), H::damaged, 0, R::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalScan scan = scan_journal(c.text, base);
        EXPECT_EQ(scan.header, c.header);
        EXPECT_EQ(scan.records.size(), c.records);
        EXPECT_EQ(scan.rest, c.rest);
        if (c.header == H::ok && c.records > 0) {
            EXPECT_EQ(scan.records[0], "{\"a\":1}");
            EXPECT_EQ(scan.valid_end, c.rest == R::none ? c.text.size() : head.size() + r1.size() +
                                                                             (c.records > 1 ? r2.size() : 0));
        }
    }
}

// A crash in the middle of an append leaves a torn record: it is dropped and
// logged, the store loads, and the next append follows the whole records.
TEST(StoreJournal, TornTailIsDroppedAndTheJournalContinues) {
    JournalStore js;
    add_document(*js.store, doc("bill-2"));
    js.save();
    const AppData before_last = js.memory();
    add_document(*js.store, doc("bill-3"));
    js.save();
    fs::resize_file(js.journal(), fs::file_size(js.journal()) - 5);

    g_log.clear();
    std::string aside;
    EXPECT_EQ(js.reload(&aside), before_last);
    EXPECT_TRUE(logged("unfinished record")) << ::testing::PrintToString(g_log);
    EXPECT_EQ(aside, "");

    js.open();
    add_document(*js.store, doc("bill-4"));
    js.save();
    EXPECT_EQ(js.reload(), js.memory());
    EXPECT_EQ(js.memory().documents.size(), 3u);
}

// A damaged record with more after it, or a record that does not apply, ends
// the replay: the store has the records before it and the journal is kept aside.
TEST(StoreJournal, DamagedRecordInTheMiddleIsSetAside) {
    struct Case {
        std::string name;
        std::function<void(const fs::path& journal, std::size_t second_record)> damage;
    };
    const std::vector<Case> cases = {
        {"checksum",
         [](const fs::path& j, std::size_t second) {
             std::string text = read_file(j);
             text[second + 12] ^= 0x08;
             write_file(j, text);
         }},
        {"does not apply",
         [](const fs::path& j, std::size_t second) {
             std::string text = read_file(j).substr(0, second);
             text += journal_frame(R"({"splice":[["customers",99,1,[]]]})");
             text += journal_frame(R"({"set":{"next_invoice_num":40}})");
             write_file(j, text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalStore js;
        add_document(*js.store, doc("bill-2"));
        js.save();
        const AppData after_first = js.memory();
        const std::size_t second = fs::file_size(js.journal());
        add_document(*js.store, doc("bill-3"));
        js.save();
        add_document(*js.store, doc("bill-4"));
        js.save();
        c.damage(js.journal(), second);
        const std::string damaged = read_file(js.journal());

        std::string aside;
        EXPECT_EQ(js.reload(&aside), after_first);
        ASSERT_TRUE(aside.starts_with("data.corrupt-") && aside.ends_with(".journal")) << aside;
        EXPECT_EQ(read_file(js.tmp.path / aside), damaged);
        EXPECT_EQ(fs::file_size(js.journal()), second);
        // Loaded again, the journal is whole: nothing more is set aside.
        aside.clear();
        EXPECT_EQ(js.reload(&aside), after_first);
        EXPECT_EQ(aside, "");
    }
}

// Folding the journal into the store file: afterwards the store file alone is
// the whole store, and a crash at any step of it loads every change.
TEST(StoreJournal, CompactionIsSafeAtEveryStep) {
    struct Case {
        std::string name;
        bool restore_file;     // the store file as before: the crash came before its rename
        bool restore_journal;  // the journal as before: the crash came before the new one's rename
    };
    const std::vector<Case> cases = {
        {"completed", false, false},
        {"crash before the store file's rename", true, true},
        {"crash between the two renames", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalStore js;
        for (int i = 2; i < 6; ++i) {
            add_document(*js.store, doc("bill-" + std::to_string(i), 10.0 * i));
            js.save();
        }
        js.store->write_tracked([](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-1", "Ravi")); });
        js.save();
        const std::string old_file = read_file(js.file), old_journal = read_file(js.journal());
        ASSERT_EQ(js.store->compact(), std::nullopt);
        EXPECT_EQ(js.store->journal_size(), kJournalHeaderSize);
        EXPECT_EQ(read_json<AppData>(read_file(js.file)), js.memory());
        if (c.restore_file) write_file(js.file, old_file);
        if (c.restore_journal) write_file(js.journal(), old_journal);
        g_log.clear();
        EXPECT_EQ(js.reload(), js.memory());
        EXPECT_EQ(logged("extends an earlier store file"), !c.restore_file && c.restore_journal);

        // Saving on from what was loaded keeps every change too.
        js.open();
        add_document(*js.store, doc("bill-7"));
        js.save();
        EXPECT_EQ(js.reload(), js.memory());
    }
}

namespace {
bool g_fail_fsync = false;
}

// A failed append is a failed save: reported, not acknowledged, and the retry
// writes the whole store.
TEST(StoreJournal, FailedAppendIsReportedAndTheRetryWritesTheStoreWhole) {
    JournalStore js;
    FileOps ops = system_file_ops();
    ops.fsync = [](int fd) {
        if (g_fail_fsync) {
            errno = EIO;
            return -1;
        }
        return platform::sync_fd(fd);
    };
    js.store->set_file_ops(ops);
    add_document(*js.store, doc("bill-2"));
    js.save();
    const AppData acknowledged = js.memory();
    const auto journal_before = fs::file_size(js.journal());

    g_fail_fsync = true;
    add_document(*js.store, doc("bill-3"));
    EXPECT_EQ(js.store->save(), "Save failed: Input/output error");
    g_fail_fsync = false;
    EXPECT_FALSE(js.store->saved());
    EXPECT_EQ(js.store->save_status().unsaved_changes, 1u);
    EXPECT_EQ(fs::file_size(js.journal()), journal_before);
    EXPECT_EQ(js.reload(), acknowledged);

    EXPECT_EQ(js.store->retry_save(), std::nullopt);
    EXPECT_TRUE(js.store->saved());
    EXPECT_EQ(read_json<AppData>(read_file(js.file)), js.memory());
    EXPECT_EQ(js.reload(), js.memory());
}

// The daily backup is the store whole: the day's first save writes the store
// file, which becomes the backup.
TEST(StoreJournal, DailyBackupHoldsTheWholeStore) {
    JournalStore js;
    js.store->set_daily_backups(true);
    add_document(*js.store, doc("bill-2"));
    js.save();
    const AppData first = js.memory();
    add_document(*js.store, doc("bill-3"));
    js.save();
    const std::vector<BackupFile> backups = list_backups(js.file);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(read_json<AppData>(read_file(backup_folder(js.file) / backups[0].name)), first);
    EXPECT_GT(fs::file_size(js.journal()), kJournalHeaderSize);
}
