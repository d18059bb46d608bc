#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <set>
#include <unistd.h>

#include "platform/file_calls.hpp"
#include "store/backups.hpp"
#include "store/corrupt_copies.hpp"
#include "store/crc32c.hpp"
#include "store/failure_kind.hpp"
#include "store/journal_aside.hpp"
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
        go_on(std::move(data), journal);
    }
    // The program carries on with what a start loaded.
    void go_on(AppData data, const JournalLoad& journal) {
        store = std::make_unique<Store>(file, std::move(data));
        store->set_daily_backups(false);
        store->use_journal(journal);
    }
    AppData memory() const {
        return store->read([](const AppData& d) { return d; });
    }
    AppData reload(std::string* aside = nullptr, JournalLoad* journal = nullptr) const {
        return load_store(file, {}, remember, aside, journal);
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
        {"customer added",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-1", "Ravi")); });
         }},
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
                     w.add_to_ledger(
                         {StockAdjustment{id, "p-1", "Pen", -1, "sale", "2026-04-02 10:00", 4, ""},
                          StockAdjustment{std::string(id) + "b", "p-2", "Ink", 2, "sale", "2026-04-02 10:00", 2, ""}});
                 });
         }},
        {"document removed", [](Store& s) { s.write_tracked([](DocumentWrite& w) { w.drop("bill-0"); }); }},
        {"document removed and another added",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 w.drop("bill-1");
                 w.put(doc("bill-4", 11));
             });
         }},
        {"customer removed",
         [](Store& s) {
             s.write_tracked([](DocumentWrite& w) {
                 auto& c = w.part(&AppData::customers);
                 c.erase(c.begin());
             });
         }},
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

namespace {

// The journal form of earlier versions, as they wrote it: "CQJRNL01", and
// frames of length, CRC-32C of the payload, payload.
std::string le(std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xffu);
    return out;
}
std::string legacy_header(StoreStamp base) {
    std::string h = "CQJRNL01" + le(base.size, 8) + le(base.crc, 4);
    return h + le(crc32c(h), 4);
}
std::string legacy_frame(std::string_view payload) {
    return le(payload.size(), 4) + le(crc32c(payload), 4) + std::string(payload);
}

}  // namespace

// Journals of earlier versions are read as they always were.
TEST(JournalScan, EarlierFormReadsAsBefore) {
    const StoreStamp base{100, 7};
    const std::string head = legacy_header(base);
    const std::string r1 = legacy_frame("{\"a\":1}"), r2 = legacy_frame("{\"b\":22}"), r3 = legacy_frame("{\"c\":333}");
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
        {"other store file", legacy_header({100, 8}) + r1, H::other_store, 0, R::none},
        {"short header", head.substr(0, 20), H::damaged, 0, R::none},
        {"header checksum wrong", "X" + whole.substr(1), H::damaged, 0, R::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalScan scan = scan_journal(c.text, base);
        EXPECT_EQ(scan.header, c.header);
        EXPECT_EQ(scan.records.size(), c.records);
        EXPECT_EQ(scan.rest, c.rest);
        if (c.header == H::ok) {
            EXPECT_FALSE(scan.numbered);
        }
        if (c.header == H::ok && c.records > 0) {
            EXPECT_EQ(scan.records[0], "{\"a\":1}");
            EXPECT_EQ(scan.valid_end,
                      c.rest == R::none ? c.text.size() : head.size() + r1.size() + (c.records > 1 ? r2.size() : 0));
        }
    }
}

// Frames with numbers: only the last frame can be torn, so damage anywhere
// before it (a flipped length, zero bytes, a frame repeated or out of its
// place) is told from a tail cut off by a crash.
TEST(JournalScan, NumberedFramesTellDamageFromATornTail) {
    const StoreStamp base{100, 7};
    const std::string head = journal_header(base);
    const std::vector<std::string> payloads = {"{\"a\":1}", "{\"b\":22}", "{\"c\":333}"};
    const std::string r1 = journal_frame(payloads[0], 1), r2 = journal_frame(payloads[1], 2),
                      r3 = journal_frame(payloads[2], 3);
    const std::string whole = head + r1 + r2 + r3;
    const std::size_t at2 = head.size() + r1.size(), at3 = at2 + r2.size();
    auto changed = [&](std::size_t at, auto&& change) {
        std::string text = whole;
        change(text, at);
        return text;
    };
    auto flip = [](std::size_t offset, char bits) {
        return [=](std::string& t, std::size_t at) { t[at + offset] ^= bits; };
    };
    auto zero = [](std::size_t offset, std::size_t n) {
        return [=](std::string& t, std::size_t at) { t.replace(at + offset, n, std::string(n, '\0')); };
    };
    struct Case {
        std::string name, text;
        JournalScan::Header header;
        std::size_t records;
        JournalScan::Rest rest;
        std::string damage;  // part of the words for damage
    };
    using H = JournalScan::Header;
    using R = JournalScan::Rest;
    const std::vector<Case> cases = {
        {"whole", whole, H::ok, 3, R::none, ""},
        {"header only", head, H::ok, 0, R::none, ""},
        // What a crash during the last append leaves.
        {"cut in the last head", head + r1 + r2 + r3.substr(0, 11), H::ok, 2, R::torn, ""},
        {"cut in the last payload", whole.substr(0, whole.size() - 4), H::ok, 2, R::torn, ""},
        {"last payload unfinished", changed(at3, zero(kFrameHeadSize + 2, r3.size() - kFrameHeadSize - 2)), H::ok, 2,
         R::torn, ""},
        {"last head cut short, then zeros", head + r1 + r2 + r3.substr(0, 5) + std::string(30, '\0'), H::ok, 2, R::torn,
         ""},
        {"zeros after the last record", head + r1 + std::string(40, '\0'), H::ok, 1, R::torn, ""},
        // Damage with saves after it.
        {"length flipped up in the middle", changed(at2, flip(3, 0x40)), H::ok, 1, R::damaged, "record 2"},
        {"length flipped down in the middle", changed(at2, flip(0, 0x04)), H::ok, 1, R::damaged,
         "length or number of record 2"},
        {"length flipped in the first record", changed(head.size(), flip(1, 0x01)), H::ok, 0, R::damaged, "record 1"},
        {"zeroed frame in the middle", changed(at2, zero(0, r2.size())), H::ok, 1, R::damaged, "zero bytes"},
        {"zeroed bytes in a payload in the middle", changed(at2, zero(kFrameHeadSize + 1, 3)), H::ok, 1, R::damaged,
         "content of record 2"},
        {"payload flipped in the middle", changed(at2, flip(kFrameHeadSize, 0x20)), H::ok, 1, R::damaged,
         "content of record 2"},
        // Whole frames out of their place.
        {"record repeated", head + r1 + r2 + r2 + r3, H::ok, 2, R::damaged, "repeated"},
        {"last record repeated", whole + r3, H::ok, 3, R::damaged, "repeated"},
        {"records swapped", head + r1 + r3 + r2, H::ok, 1, R::damaged, "out of order"},
        {"a record missing", head + r1 + r3, H::ok, 1, R::damaged, "out of order"},
        {"other store file", journal_header({100, 8}) + r1, H::other_store, 0, R::none, ""},
        {"short header", head.substr(0, 20), H::damaged, 0, R::none, ""},
        {"header checksum wrong", "X" + whole.substr(1), H::damaged, 0, R::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalScan scan = scan_journal(c.text, base);
        EXPECT_EQ(scan.header, c.header);
        EXPECT_EQ(scan.records.size(), c.records);
        EXPECT_EQ(scan.rest, c.rest);
        if (c.header != H::ok) continue;
        EXPECT_TRUE(scan.numbered);
        if (scan.records.size() != c.records) continue;
        for (std::size_t i = 0; i < scan.records.size(); ++i) EXPECT_EQ(scan.records[i], payloads[i]);
        const std::size_t frames[] = {head.size(), at2, at3, whole.size()};
        EXPECT_EQ(scan.valid_end, c.rest == R::none ? c.text.size() : frames[c.records]);
        EXPECT_EQ(scan.rest_bytes, c.text.size() - scan.valid_end);
        EXPECT_NE(scan.damage.find(c.damage), std::string::npos) << scan.damage;
        if (c.rest != R::damaged) {
            EXPECT_EQ(scan.damage, "");
        }
    }
    // Read without a store file to extend, any journal's records are read.
    EXPECT_EQ(scan_journal(journal_header({100, 8}) + r1, std::nullopt).records.size(), 1u);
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
             text += journal_frame(R"({"splice":[["customers",99,1,[]]]})", 2);
             text += journal_frame(R"({"set":{"next_invoice_num":40}})", 3);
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

        std::string store_aside;
        JournalLoad loaded;
        EXPECT_EQ(js.reload(&store_aside, &loaded), after_first);
        EXPECT_EQ(store_aside, "");  // the store file itself was read
        const std::string aside = loaded.kept ? loaded.kept->name : "";
        ASSERT_TRUE(aside.starts_with("data.corrupt-") && aside.ends_with(".journal")) << aside;
        EXPECT_EQ(read_file(js.tmp.path / aside), damaged);
        EXPECT_EQ(fs::file_size(js.journal()), second);
        // Loaded again, the journal is whole: nothing more is set aside.
        loaded = JournalLoad{};
        EXPECT_EQ(js.reload(nullptr, &loaded), after_first);
        EXPECT_FALSE(loaded.kept.has_value());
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
        js.store->write_tracked(
            [](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-1", "Ravi")); });
        js.save();
        const std::string old_file = read_file(js.file), old_journal = read_file(js.journal());
        ASSERT_EQ(js.store->compact(), std::nullopt);
        EXPECT_EQ(js.store->journal_size(), kJournalHeaderSize);
        EXPECT_EQ(read_json<AppData>(read_file(js.file)), js.memory());
        // The fold writes the new journal beside the old one before either rename.
        if (c.restore_journal) write_file(prepared_journal_path(js.journal()), read_file(js.journal()));
        if (c.restore_file) write_file(js.file, old_file);
        if (c.restore_journal) write_file(js.journal(), old_journal);
        g_log.clear();
        JournalLoad loaded;
        EXPECT_EQ(js.reload(nullptr, &loaded), js.memory());
        EXPECT_EQ(logged("extends an earlier store file"), !c.restore_file && c.restore_journal);
        EXPECT_FALSE(loaded.kept.has_value()) << loaded.kept->detail;

        // Saving on from what was loaded keeps every change too.
        js.open();
        add_document(*js.store, doc("bill-7"));
        js.save();
        EXPECT_EQ(js.reload(), js.memory());
    }
}

namespace {

// The files of a folder as a process ending now leaves them (every step
// before was flushed), copied to a folder of their own.
fs::path snapshot_folder(const fs::path& dir, const fs::path& under, const std::string& name) {
    const fs::path copy = under / name;
    fs::create_directories(copy);
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) fs::copy_file(e.path(), copy / e.path().filename());
    return copy;
}

std::string step_folder_name(std::string_view step) {
    std::string name(step);
    for (char& c : name)
        if (c == ' ') c = '-';
    return name;
}

}  // namespace

// The fold beside the saves, ended at every step: saves made while it runs
// (a new bill, an edit, a removal, a customer) and those before it, every one
// acknowledged, load from the files as the end left them, none twice and none
// set aside; and the store saved on from there, and folded again, keeps them.
TEST(StoreJournal, TheRotatedFoldLosesNothingAndReplaysNothingTwiceAtEveryStep) {
    JournalStore js;
    TempDir ends;
    for (int i = 2; i < 6; ++i) {
        add_document(*js.store, doc("bill-" + std::to_string(i), 10.0 * i));
        js.save();
    }
    js.store->write_tracked([](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-1", "Ravi")); });
    js.save();

    struct End {
        std::string step;
        fs::path folder;
        AppData acknowledged;
    };
    std::vector<End> fold_ends{{"before the fold", snapshot_folder(js.tmp.path, ends.path, "before"), js.memory()}};
    int saves_during = 0;
    js.store->set_fold_steps([&](std::string_view step) {
        fold_ends.push_back(
            {std::string(step), snapshot_folder(js.tmp.path, ends.path, step_folder_name(step)), js.memory()});
        // Saves come between the steps the saves' lock is not held for.
        if (step == "rotated") {
            add_document(*js.store, doc("bill-during-" + std::to_string(++saves_during), 7));
            js.save();
            Document edited = doc("bill-3", 333);
            js.store->write_tracked([&](DocumentWrite& w) { w.put(edited); });
            js.save();
        } else if (step == "written") {
            js.store->write_tracked([](DocumentWrite& w) { w.drop("bill-2"); });
            js.save();
            js.store->write_tracked(
                [](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer("c-2", "Meera")); });
            js.save();
            fold_ends.push_back(
                {"written, then saves", snapshot_folder(js.tmp.path, ends.path, "written-saves"), js.memory()});
        }
    });
    ASSERT_EQ(js.store->fold(), std::nullopt);
    js.store->set_fold_steps({});
    const std::vector<std::string> steps_seen = [&] {
        std::vector<std::string> names;
        for (const End& e : fold_ends) names.push_back(e.step);
        return names;
    }();
    EXPECT_EQ(steps_seen, (std::vector<std::string>{"before the fold", "journal prepared", "journal linked", "rotated",
                                                    "written", "written, then saves", "prepared", "store file in place",
                                                    "journal in place", "done"}));
    // Done: the store file holds what the fold took, the journal the saves made during it.
    EXPECT_FALSE(fs::exists(folding_journal_path(js.journal())));
    EXPECT_GT(fs::file_size(js.journal()), kJournalHeaderSize);
    EXPECT_EQ(js.reload(), js.memory());

    for (const End& end : fold_ends) {
        SCOPED_TRACE("the process ended at: " + end.step);
        const fs::path file = end.folder / "data.json";
        g_log.clear();
        JournalLoad loaded;
        const AppData on_disk = load_store(file, {}, remember, nullptr, &loaded);
        EXPECT_EQ(on_disk, end.acknowledged);
        EXPECT_FALSE(loaded.kept.has_value()) << loaded.kept->detail;
        for (const std::string& line : g_log)
            EXPECT_NE(line.find("extends an earlier store file, which now holds its changes"), std::string::npos)
                << line;

        // Saving on from there, and folding again, keeps every change.
        Store again(file, on_disk);
        again.set_daily_backups(false);
        again.use_journal(loaded);
        add_document(again, doc("bill-after"));
        ASSERT_EQ(again.save(), std::nullopt);
        const AppData saved = again.read([](const AppData& d) { return d; });
        // A fold left under way goes on at that save (a start reads the files
        // with no process writing them); one more folds what is left.
        ASSERT_TRUE(again.wait_for_fold(std::chrono::seconds(30)));
        EXPECT_EQ(load_store(file), saved);
        ASSERT_EQ(again.fold(), std::nullopt);
        ASSERT_EQ(again.fold(), std::nullopt);
        EXPECT_FALSE(fs::exists(folding_journal_path(journal_path_for(file))));
        EXPECT_EQ(load_store(file), saved);
        // Nothing was saved during the last fold: the store file alone holds the store.
        EXPECT_EQ(read_json<AppData>(read_file(file)), saved);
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

// The daily backup is the store whole: the day's first save sets the journal
// aside for a fold, and the store file the fold writes, beside the saves,
// becomes the backup.
TEST(StoreJournal, DailyBackupHoldsTheWholeStore) {
    JournalStore js;
    js.store->set_daily_backups(true);
    add_document(*js.store, doc("bill-2"));
    js.save();
    const AppData first = js.memory();
    add_document(*js.store, doc("bill-3"));
    js.save();
    ASSERT_TRUE(js.store->wait_for_fold(std::chrono::seconds(30)));
    const std::vector<BackupFile> backups = list_backups(js.file);
    ASSERT_EQ(backups.size(), 1u);
    // Compressed once the fold is done, off the save path.
    EXPECT_TRUE(backups[0].compressed()) << backups[0].name;
    const std::optional<std::string> text = read_backup(backup_folder(js.file) / backups[0].name);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(read_json<AppData>(*text), first);
    EXPECT_GT(fs::file_size(js.journal()), kJournalHeaderSize);
}

namespace {

std::vector<fs::path> journal_copies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("data.corrupt-") && name.ends_with(".journal")) out.push_back(e.path());
    }
    return out;
}

bool kept_name(const std::string& name) {
    return name.starts_with("data.corrupt-") && name.ends_with(".journal") && name.find('/') == std::string::npos;
}

void add_customer(Store& s, const std::string& id, const std::string& name) {
    s.write_tracked([&](DocumentWrite& w) { w.part(&AppData::customers).push_back(customer(id, name)); });
}

// The Failure `f` throws (a failed test when it throws none).
template <class F>
Failure failure_of(F&& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e;
    }
    ADD_FAILURE() << "no Failure thrown";
    return Failure(FailureKind::failed, "none thrown");
}

std::set<std::string> customer_ids(const AppData& d) {
    std::set<std::string> ids;
    for (const Party& c : d.customers) ids.insert(c.id);
    return ids;
}

}  // namespace

// A length or bytes damaged before the last frame, or a frame repeated or out
// of its place, is not a torn tail: the records before it are used, the whole
// journal is kept aside first and named, and no record is applied twice.
TEST(StoreJournal, DamageBeforeTheLastFrameKeepsTheWholeJournalAside) {
    struct Case {
        std::string name;
        std::function<std::string(const std::string& text, const std::vector<std::size_t>& frames)> damage;
        std::size_t applied;  // records before the damage
        std::string words;    // in the detail
    };
    const std::vector<Case> cases = {
        {"length flipped in the second record",
         [](std::string t, const std::vector<std::size_t>& f) {
             t[f[1] + 2] ^= 0x10;
             return t;
         },
         1, "length or number of record 2"},
        {"bytes zeroed across the second frame",
         [](std::string t, const std::vector<std::size_t>& f) {
             t.replace(f[1] + 4, 20, std::string(20, '\0'));
             return t;
         },
         1, "record 2"},
        {"second frame zeroed whole",
         [](std::string t, const std::vector<std::size_t>& f) {
             t.replace(f[1], f[2] - f[1], std::string(f[2] - f[1], '\0'));
             return t;
         },
         1, "zero bytes"},
        {"second record repeated",
         [](std::string t, const std::vector<std::size_t>& f) { return t.insert(f[2], t.substr(f[1], f[2] - f[1])); },
         2, "repeated"},
        {"last record repeated", [](std::string t, const std::vector<std::size_t>& f) { return t + t.substr(f[3]); }, 4,
         "repeated"},
        {"second and third records swapped",
         [](std::string t, const std::vector<std::size_t>& f) {
             return t.substr(0, f[1]) + t.substr(f[2], f[3] - f[2]) + t.substr(f[1], f[2] - f[1]) + t.substr(f[3]);
         },
         1, "out of order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalStore js;
        std::vector<AppData> after = {js.memory()};
        for (int i = 1; i <= 4; ++i) {
            add_customer(*js.store, "c-" + std::to_string(i), "Customer " + std::to_string(i));
            js.save();
            after.push_back(js.memory());
        }
        js.store.reset();  // the program ends without a fold
        const JournalScan whole = scan_journal(read_file(js.journal()), std::nullopt);
        ASSERT_EQ(whole.frame_starts.size(), 4u);
        const std::string damaged = c.damage(read_file(js.journal()), whole.frame_starts);
        write_file(js.journal(), damaged);

        std::string store_aside;
        JournalLoad loaded;
        const AppData data = js.reload(&store_aside, &loaded);
        EXPECT_EQ(data, after[c.applied]);
        EXPECT_EQ(customer_ids(data).size(), data.customers.size()) << "a customer id twice";
        EXPECT_EQ(store_aside, "");
        ASSERT_TRUE(loaded.kept.has_value());
        const KeptJournal& kept = *loaded.kept;
        EXPECT_TRUE(kept_name(kept.name)) << kept.name;
        EXPECT_EQ(read_file(js.tmp.path / kept.name), damaged) << "the whole journal, as it was";
        EXPECT_EQ(kept.why, KeptJournal::Why::damaged);
        EXPECT_EQ(kept.applied, c.applied);
        EXPECT_NE(kept.detail.find(c.words), std::string::npos) << kept.detail;
        EXPECT_NE(kept.replay_refusal, "");
        // Cut after the records applied.
        EXPECT_EQ(fs::file_size(js.journal()), c.applied < 4 ? whole.frame_starts[c.applied] : whole.valid_end);

        // Saving on: the records follow those applied, and a start reads them all.
        js.open();
        add_customer(*js.store, "c-9", "Later");
        js.save();
        js.store.reset();
        loaded = JournalLoad{};
        const AppData again = js.reload(nullptr, &loaded);
        EXPECT_FALSE(loaded.kept.has_value());
        EXPECT_EQ(again.customers.size(), c.applied + 1);
        EXPECT_EQ(again.customers.back().name, "Later");
        EXPECT_EQ(journal_copies(js.tmp.path).size(), 1u);
    }
}

// What a crash during the last append leaves is dropped, logged, and not
// kept: nothing acknowledged was in it.
TEST(StoreJournal, ATornLastFrameIsDroppedWithoutACopy) {
    struct Case {
        std::string name;
        std::function<std::string(const std::string& last_frame)> torn;  // what is left of the last frame
    };
    const std::vector<Case> cases = {
        {"cut in the head", [](const std::string& f) { return f.substr(0, 7); }},
        {"cut in the payload", [](const std::string& f) { return f.substr(0, f.size() - 3); }},
        {"payload never written (zeros)",
         [](const std::string& f) {
             return f.substr(0, kFrameHeadSize) + std::string(f.size() - kFrameHeadSize, '\0');
         }},
        {"head cut short, then zeros",
         [](const std::string& f) { return f.substr(0, 6) + std::string(f.size() - 6, '\0'); }},
        {"only zeros", [](const std::string& f) { return std::string(f.size(), '\0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalStore js;
        add_customer(*js.store, "c-1", "First");
        js.save();
        const AppData before_last = js.memory();
        const std::size_t end = fs::file_size(js.journal());
        add_customer(*js.store, "c-2", "Second");
        js.save();
        js.store.reset();
        const std::string text = read_file(js.journal());
        write_file(js.journal(), text.substr(0, end) + c.torn(text.substr(end)));

        g_log.clear();
        JournalLoad loaded;
        EXPECT_EQ(js.reload(nullptr, &loaded), before_last);
        EXPECT_TRUE(logged("unfinished record")) << ::testing::PrintToString(g_log);
        EXPECT_FALSE(loaded.kept.has_value());
        EXPECT_TRUE(journal_copies(js.tmp.path).empty());
        EXPECT_EQ(fs::file_size(js.journal()), end);
    }
}

// A journal written by an earlier version loads; the first save then folds
// it, and saves go on in this version's form.
TEST(StoreJournal, AnEarlierVersionsJournalStillLoads) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    const std::string store_text = store_json("[" + document_json("", "bill-1") + "]", "2");
    write_file(file, store_text);
    const std::string customer_text = to_json(customer("c-1", "Ravi"), {.indent = false});
    Document edited = doc("bill-1", 99);
    const std::string doc_text = to_json(edited, {.indent = false});
    write_file(journal_path_for(file),
               legacy_header(stamp_of(store_text)) +
                   legacy_frame(R"({"splice":[["customers",0,0,[)" + customer_text + "]]]}") +
                   legacy_frame(R"({"set":{"next_invoice_num":7}})") +
                   legacy_frame(R"({"put":[[0,)" + doc_text + "]]}") + "\x05\x00");  // and a torn tail

    g_log.clear();
    JournalLoad loaded;
    AppData data = load_store(file, {}, remember, nullptr, &loaded);
    ASSERT_EQ(data.customers.size(), 1u);
    EXPECT_EQ(data.customers[0].name, "Ravi");
    EXPECT_EQ(data.next_invoice_num, 7u);
    ASSERT_EQ(data.documents.size(), 1u);
    EXPECT_EQ(data.documents[0].grand_total, 99);
    EXPECT_TRUE(loaded.earlier_form);
    EXPECT_FALSE(loaded.kept.has_value());
    EXPECT_TRUE(logged("unfinished record"));

    Store store(file, std::move(data));
    store.set_daily_backups(false);
    store.use_journal(loaded);
    add_customer(store, "c-2", "Asha");
    ASSERT_EQ(store.save(), std::nullopt);
    // The store file holds everything; the journal is new and empty.
    const AppData memory = store.read([](const AppData& d) { return d; });
    EXPECT_EQ(read_json<AppData>(read_file(file)), memory);
    EXPECT_EQ(read_file(journal_path_for(file)).substr(0, 8), "CQJRNL02");
    EXPECT_EQ(fs::file_size(journal_path_for(file)), kJournalHeaderSize);
    add_customer(store, "c-3", "Bharat");
    ASSERT_EQ(store.save(), std::nullopt);
    const JournalScan scan = scan_journal(read_file(journal_path_for(file)), std::nullopt);
    EXPECT_TRUE(scan.numbered);
    EXPECT_EQ(scan.records.size(), 1u);
    EXPECT_EQ(load_store(file, {}, remember), store.read([](const AppData& d) { return d; }));
}

namespace {

// The saves of a day in the journal, not yet folded: two customers, an older
// document edited, a new one, a customer renamed.
struct CrashedDay {
    JournalStore js;
    AppData memory;       // what the program had answered when it ended
    std::string journal;  // as it ended

    CrashedDay() {
        // The day's first save wrote the store file whole, in its indented form.
        js.store->write([](AppData&) {});
        js.save();
        add_customer(*js.store, "c-1", "Ravi");
        js.save();
        add_customer(*js.store, "c-2", "Asha");
        js.save();
        js.store->write_tracked([](DocumentWrite& w) {
            Document d = *w.find("bill-1");
            d.notes = "paid by cheque";
            w.put(d);
        });
        js.save();
        add_document(*js.store, doc("bill-2", 50));
        js.save();
        js.store->write_tracked([](DocumentWrite& w) { w.part(&AppData::customers).front().name = "Ravi K"; });
        js.save();
        memory = js.memory();
        js.store.reset();  // ended without a fold
        journal = read_file(js.journal());
    }
};

// The store as a start reads `text` with no journal beside it.
AppData loaded_alone(const std::string* text) {
    TempDir other;
    if (text) write_file(other.path / "data.json", *text);
    return load_store(other.path / "data.json", {}, nullptr);
}

}  // namespace

// The store file changed under a journal (an editor, a sync tool): the journal
// is moved aside whole, none of it applied, and announced; nothing overwrites
// it; where its records still fit, they can be replayed as one change.
TEST(StoreFileEdited, TheJournalIsKeptAsideAndItsSavesCanBeReplayed) {
    struct Case {
        std::string name;
        std::function<std::optional<std::string>(const std::string& text)> edit;  // nullopt: the file removed
        bool replayable;
        std::string refusal;                   // part of the words when not
        std::function<void(AppData&)> edited;  // what the edit did, to the store as the program had it
        KeptJournal::Why why = KeptJournal::Why::store_file_changed;
    };
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::vector<Case> cases = {
        {"line ends made CRLF",
         [](const std::string& t) {
             std::string out;
             for (char ch : t) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
             return out;
         },
         true, "", [](AppData&) {}},
        {"re-indented", [](const std::string& t) { return to_json(read_json<AppData>(t), {.indent = false}); }, true,
         "", [](AppData&) {}},
        {"one letter of the company name changed",
         [&](const std::string& t) { return replace(t, "\"Acme\"", "\"Acma\""); }, true, "",
         [](AppData& d) { d.profile.company_name = "Acma"; }},
        {"a customer the saves add is there already",
         [&](const std::string& t) {
             return to_json(
                 [&] {
                     AppData d = read_json<AppData>(t);
                     d.customers.push_back(customer("c-2", "Asha"));
                     return d;
                 }(),
                 {.indent = true});
         },
         false, "\"c-2\" is there already", nullptr},
        {"a document the saves change was removed",
         [&](const std::string& t) {
             AppData d = read_json<AppData>(t);
             d.documents.clear();
             return to_json(d, {.indent = true});
         },
         false, "\"bill-1\" is not there", nullptr},
        {"a document the saves add is there already",
         [&](const std::string& t) {
             AppData d = read_json<AppData>(t);
             d.documents.push_back(doc("bill-2", 50));
             return to_json(d, {.indent = true});
         },
         false, "\"bill-2\" is there already", nullptr},
        {"the store file removed", [](const std::string&) { return std::nullopt; }, false, "\"bill-1\" is not there",
         nullptr, KeptJournal::Why::store_file_missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrashedDay day;
        JournalStore& js = day.js;
        const std::optional<std::string> edited = c.edit(read_file(js.file));
        if (edited) write_file(js.file, *edited);
        else fs::remove(js.file);

        g_log.clear();
        std::string store_aside;
        JournalLoad loaded;
        const AppData data = js.reload(&store_aside, &loaded);
        // None of it applied: the store is the edited file as it reads alone.
        EXPECT_EQ(data, loaded_alone(edited ? &*edited : nullptr));
        EXPECT_EQ(store_aside, "");
        ASSERT_TRUE(loaded.kept.has_value()) << ::testing::PrintToString(g_log);
        const KeptJournal kept = *loaded.kept;
        EXPECT_TRUE(kept_name(kept.name)) << kept.name;
        EXPECT_EQ(kept.why, c.why);
        EXPECT_EQ(kept.records, 5u);
        EXPECT_EQ(kept.applied, 0u);
        EXPECT_EQ(read_file(js.tmp.path / kept.name), day.journal);
        EXPECT_FALSE(fs::exists(js.journal()));
        EXPECT_EQ(kept.replay_refusal.empty(), c.replayable) << kept.replay_refusal;
        EXPECT_NE(kept.replay_refusal.find(c.refusal), std::string::npos) << kept.replay_refusal;
        EXPECT_TRUE(logged(kept.name)) << ::testing::PrintToString(g_log);

        // The program goes on from what it loaded.
        js.go_on(data, loaded);
        ASSERT_TRUE(js.store->kept_journal().has_value());
        const AppData before_replay = js.memory();
        const auto now = std::chrono::system_clock::now();
        if (c.replayable) {
            const JournalReplay replay = replay_kept_journal(*js.store, kept.name, now);
            EXPECT_EQ(replay.records, 5u);
            AppData expected = day.memory;
            c.edited(expected);
            EXPECT_EQ(js.memory(), expected);
            EXPECT_TRUE(js.store->kept_journal()->replayed);
            // The store as it was is kept, to undo the replay.
            EXPECT_EQ(read_json<AppData>(read_file(backup_folder(js.file) / replay.undo_backup)), before_replay);
            // Once only.
            const Failure twice = failure_of([&] { replay_kept_journal(*js.store, kept.name, now); });
            EXPECT_EQ(twice.kind, FailureKind::conflict);
            EXPECT_NE(std::string(twice.what()).find("applied already"), std::string::npos) << twice.what();
        } else {
            const Failure refused = failure_of([&] { replay_kept_journal(*js.store, kept.name, now); });
            EXPECT_EQ(refused.kind, FailureKind::conflict);
            const std::string message = refused.what();
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_NE(message.find("nothing was changed"), std::string::npos) << message;
            EXPECT_EQ(js.memory(), before_replay);
            EXPECT_FALSE(js.store->kept_journal()->replayed);
            EXPECT_FALSE(js.store->poisoned());
        }

        // Saving on overwrites nothing: the copy stays as it was, and a start reads what was saved.
        add_customer(*js.store, "c-9", "Later");
        js.save();
        add_customer(*js.store, "c-10", "Later still");
        js.save();
        const AppData memory = js.memory();
        js.store.reset();
        EXPECT_EQ(read_file(js.tmp.path / kept.name), day.journal);
        loaded = JournalLoad{};
        EXPECT_EQ(js.reload(nullptr, &loaded), memory);
        EXPECT_FALSE(loaded.kept.has_value());
    }
}

// Other names are refused; a copy that is gone is not found.
TEST(StoreFileEdited, OnlyAKeptJournalIsReplayed) {
    TempDir tmp;
    Store store(tmp.path / "data.json", new_store());
    store.set_daily_backups(false);
    const auto now = std::chrono::system_clock::now();
    for (const char* name : {"data.journal", "../data.corrupt-20260101T000000Z.journal", "data.corrupt-x.journal",
                             "data.corrupt-20260101T000000Z.json", "backups/data-2026-01-01.json", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure_of([&] { replay_kept_journal(store, name, now); }).kind, FailureKind::refused);
    }
    EXPECT_EQ(failure_of([&] { replay_kept_journal(store, "data.corrupt-20260101T000000Z.journal", now); }).kind,
              FailureKind::not_found);
    // A journal damaged in the middle is never replayed: its later saves are gone.
    const std::string text = journal_header({1, 1}) + journal_frame(R"({"set":{"next_invoice_num":5}})", 1) +
                             journal_frame(R"({"set":{"next_invoice_num":6}})", 1) +
                             journal_frame(R"({"set":{"next_invoice_num":7}})", 3);
    write_file(tmp.path / "data.corrupt-20260101T000000Z-1.journal", text);
    const Failure f = failure_of([&] { replay_kept_journal(store, "data.corrupt-20260101T000000Z-1.journal", now); });
    EXPECT_EQ(f.kind, FailureKind::conflict);
    EXPECT_NE(std::string(f.what()).find("damaged after its first 1 record(s)"), std::string::npos) << f.what();
    EXPECT_EQ(store.read([](const AppData& d) { return d.next_invoice_num; }), new_store().next_invoice_num);
}

// A journal that holds no saves (a clean exit folded it) is left out without a
// word to the user when the store file was edited after.
TEST(StoreFileEdited, AnEmptyJournalIsLeftOutQuietly) {
    JournalStore js;
    add_customer(*js.store, "c-1", "Ravi");
    js.save();
    ASSERT_EQ(js.store->compact(), std::nullopt);
    js.store.reset();
    ASSERT_EQ(fs::file_size(js.journal()), kJournalHeaderSize);
    std::string text = read_file(js.file);
    text.replace(text.find("Ravi"), 4, "Ravu");
    write_file(js.file, text);

    JournalLoad loaded;
    const AppData data = js.reload(nullptr, &loaded);
    EXPECT_FALSE(loaded.kept.has_value());
    EXPECT_EQ(data.customers.at(0).name, "Ravu");
    EXPECT_TRUE(journal_copies(js.tmp.path).empty());
}

// Journal copies are kept as the store file's copies are: the newest few.
TEST(StoreFileEdited, OnlyTheNewestJournalCopiesAreKept) {
    TempDir tmp;
    for (int day = 1; day <= 7; ++day)
        write_file(tmp.path / ("data.corrupt-2026010" + std::to_string(day) + "T000000Z.journal"), "x");
    write_file(tmp.path / "data.corrupt-20260101T000000Z.json", "{");
    prune_corrupt_copies(tmp.path);
    EXPECT_EQ(journal_copies(tmp.path).size(), kCorruptCopiesKept);
    EXPECT_FALSE(fs::exists(tmp.path / "data.corrupt-20260102T000000Z.journal"));
    EXPECT_TRUE(fs::exists(tmp.path / "data.corrupt-20260107T000000Z.journal"));
    EXPECT_TRUE(fs::exists(tmp.path / "data.corrupt-20260101T000000Z.json"));
}
