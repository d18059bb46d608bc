#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "platform/platform_name.hpp"
#include "store/corrupt_copies.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corrupt_copies(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("data.corrupt-", 0) == 0) out.push_back(e.path());
    return out;
}

}  // namespace

TEST(StoreLoad, FirstStartWritesTheNewStoreAtOnce) {
    TempDir tmp;
    const fs::path file = tmp.path / "nested" / "Copperquill" / "data.json";
    AppData d = load_store(file);
    EXPECT_EQ(d, new_store());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(read_json<AppData>(read_file(file)), new_store());
    EXPECT_EQ(d.profile.id, "comp-1");
    EXPECT_EQ(d.profile.invoice_prefix, "INV-");
    EXPECT_TRUE(d.profile.synced);
    EXPECT_EQ(d.companies.size(), 1u);
}

TEST(StoreLoad, TidyStepsRunInMemoryOnly) {
    struct Case {
        const char* name;
        std::string documents, counter, customers;
        std::size_t docs_after, customers_after;
        std::uint64_t counter_after;
    };
    const std::string real_doc = document_json("", "doc-500");
    const Case cases[] = {
        {"sample customer dropped", "[]", "1",
         R"([{"id":"cust-1","name":"S","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""},{"id":"cust-9","name":"R","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""}])",
         0, 1, 1},
        {"only sample documents restart numbering",
         "[" + document_json("", "doc-1") + "," + document_json("", "doc-2") + "]", "57", "[]", 0, 0, 1},
        {"no documents restart numbering", "[]", "12", "[]", 0, 0, 1},
        {"a real document keeps the counter", "[" + real_doc + "]", "12", "[]", 1, 0, 12},
    };
    for (const Case& c : cases) {
        TempDir tmp;
        const fs::path file = tmp.path / "data.json";
        const std::string text = store_json(c.documents, c.counter, c.customers);
        write_file(file, text);
        AppData d = load_store(file);
        EXPECT_EQ(d.documents.size(), c.docs_after) << c.name;
        EXPECT_EQ(d.customers.size(), c.customers_after) << c.name;
        if (c.customers_after) {
            EXPECT_EQ(d.customers[0].id, "cust-9");
        }
        EXPECT_EQ(d.next_invoice_num, c.counter_after) << c.name;
        EXPECT_EQ(read_file(file), text) << c.name;  // nothing written until the next save
    }
}

TEST(StoreLoad, PlaceholderCompanyIsCleared) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    // The sample company, still with the sample records it came with.
    std::string text = store_json("[]", "1",
                                  R"([{"id":"cust-1","name":"Sample","gstin":"","pan":"","email":"",)"
                                  R"("phone":"","address":"","state_name":"","state_code":""}])");
    text.replace(text.find("\"Acme\""), 6, "\"My Business Pvt Ltd\"");
    write_file(file, text);
    AppData d = load_store(file);
    EXPECT_EQ(d.profile.company_name, "");
    EXPECT_EQ(d.profile.gstin, "");
    EXPECT_EQ(d.profile.state_code, "27");
    EXPECT_EQ(d.profile.invoice_prefix, "INV-");
    ASSERT_EQ(d.companies.size(), 1u);  // appended: the file had no companies
    EXPECT_EQ(d.companies[0], d.profile);
    EXPECT_EQ(d.active_company_id, "comp-1");
    EXPECT_EQ(read_file(file), text);
}

TEST(StoreLoad, ARealCompanyNamedLikeTheSampleSurvivesEveryStart) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    struct Case {
        const char* name;
        const char* customers;
        const char* id;
    };
    const Case cases[] = {
        {"no sample records", "[]", "comp-1"},
        {"another company id",
         R"([{"id":"cust-1","name":"S","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""}])",
         "comp-7"},
    };
    for (const Case& c : cases) {
        std::string text = store_json("[]", "1", c.customers);
        text.replace(text.find("\"Acme\""), 6, "\"My Business Pvt Ltd\"");
        text.replace(text.find("\"comp-1\""), 8, std::string("\"") + c.id + "\"");
        write_file(file, text);
        for (int start = 0; start < 2; ++start) {
            AppData d = load_store(file);
            EXPECT_EQ(d.profile.company_name, "My Business Pvt Ltd") << c.name;
            EXPECT_FALSE(d.profile.gstin.empty()) << c.name;
            (void)Store(file, std::move(d)).save();
        }
    }
}

TEST(StoreLoad, UnusableFileIsKeptAsideAndNeverOverwritten) {
    const std::string cases[] = {store_json().substr(0, 90), "\xEF\xBB\xBF" + store_json(), "\xFF\xFE{}",
                                 store_json("[]", "1.0")};
    std::vector<std::string> logged;
    for (const std::string& bad : cases) {
        TempDir tmp;
        const fs::path file = tmp.path / "data.json";
        write_file(file, bad);
        static std::vector<std::string>* sink;
        sink = &logged;
        AppData d = load_store(file, {}, [](const std::string& line) { sink->push_back(line); });
        EXPECT_EQ(d, new_store());
        auto aside = corrupt_copies(tmp.path);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_file(aside[0]), bad);
        EXPECT_FALSE(fs::exists(file));
        Store store(file, std::move(d));
        EXPECT_EQ(store.save(), std::nullopt);
        EXPECT_EQ(read_file(aside[0]), bad);
    }
    EXPECT_EQ(logged.size(), std::size(cases));
}

TEST(StoreLoad, RepeatedRecoveriesKeepOnlyTheNewestCopiesAside) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    // Copies of earlier recoveries, the newest two within one second, and files that are no copies.
    const std::vector<std::string> earlier = {
        "data.corrupt-20260101T000000Z.json", "data.corrupt-20260102T000000Z.json",
        "data.corrupt-20260103T000000Z.json", "data.corrupt-20260104T000000Z.json",
        "data.corrupt-20260105T000000Z.json", "data.corrupt-20260105T000000Z-1.json"};
    for (const std::string& name : earlier) write_file(tmp.path / name, name);
    write_file(tmp.path / "data.corrupt-notes.txt", "mine");
    write_file(tmp.path / "data.corrupt-x-y.json", "mine");
    write_file(file, "{");
    (void)load_store(file, {}, nullptr);

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(tmp.path)) left.insert(e.path().filename().string());
    EXPECT_EQ(left.size(), kCorruptCopiesKept + 2) << testing::PrintToString(left);
    for (const char* gone : {"data.corrupt-20260101T000000Z.json", "data.corrupt-20260102T000000Z.json"})
        EXPECT_EQ(left.count(gone), 0u) << gone;
    for (const char* kept : {"data.corrupt-20260105T000000Z-1.json", "data.corrupt-20260103T000000Z.json",
                             "data.corrupt-notes.txt", "data.corrupt-x-y.json"})
        EXPECT_EQ(left.count(kept), 1u) << kept;
    // The copy just made is among those kept: it holds the unreadable text.
    bool just_made = false;
    for (const fs::path& p : corrupt_copies(tmp.path)) just_made = just_made || read_file(p) == "{";
    EXPECT_TRUE(just_made);
}

TEST(StoreSave, WritesThroughTemporaryFileAndLeavesNoneBehind) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    store.write([](AppData& d) { d.next_invoice_num = 42; });
    EXPECT_EQ(store.save(), std::nullopt);
    EXPECT_EQ(read_json<AppData>(read_file(file)).next_invoice_num, 42u);
    EXPECT_FALSE(fs::exists(tmp.path / "data.tmp"));
    EXPECT_EQ(read_file(file).back(), '}');
}

TEST(StoreSave, FallbackAndFailureMessages) {
    TempDir tmp;
    // The store path is a folder with content: the rename and the direct write both fail.
    const fs::path file = tmp.path / "data.json";
    fs::create_directories(file / "inside");
    Store store(file, new_store());
    auto err = store.save();
    ASSERT_TRUE(err.has_value());
    EXPECT_EQ(err->rfind("Save failed: ", 0), 0u) << *err;

    // The temporary file cannot be created: the system's text as it stands.
    fs::create_directories(tmp.path / "x.tmp" / "inside");
    Store blocked(tmp.path / "x.json", new_store());
    err = blocked.save();
    ASSERT_TRUE(err.has_value());
    // Windows refuses to open a folder as a file as it refuses any access.
    EXPECT_EQ(*err, platform::name == "Windows" ? "Permission denied" : "Is a directory");
}

TEST(StoreSave, BrokenLockRefusesAndNothingIsWritten) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    EXPECT_THROW(store.write([](AppData& d) {
        d.next_invoice_num = 7;
        throw std::logic_error("half done");
    }),
                 std::logic_error);
    EXPECT_TRUE(store.poisoned());
    EXPECT_EQ(store.save(), std::optional<std::string>("poisoned lock: another task failed inside"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THROW(store.read([](const AppData&) { return 0; }), PoisonedLock);
}

TEST(StoreSave, RefusalDoesNotBreakTheLock) {
    TempDir tmp;
    Store store(tmp.path / "data.json", new_store());
    EXPECT_THROW(store.write([](AppData&) { throw Failure(FailureKind::not_found, "Product not found"); }), Failure);
    EXPECT_FALSE(store.poisoned());
}

TEST(StoreSave, NonFiniteValueFailsTheSaveAndKeepsTheLastGoodFile) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    ASSERT_EQ(store.save(), std::nullopt);
    const std::string good = read_file(file);
    store.write([](AppData& d) {
        Product p = read_json<Product>(kProductJson);
        p.current_stock = std::numeric_limits<double>::infinity();
        d.products.push_back(p);
    });
    EXPECT_EQ(store.save(), "cannot write a non-finite number");
    EXPECT_EQ(read_file(file), good);
    EXPECT_FALSE(fs::exists(tmp.path / "data.tmp"));
}

TEST(StoreSave, ConcurrentChangesBothReachTheFile) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    auto add = [&](int base) {
        for (int i = 0; i < 20; ++i) {
            store.write([&](AppData& d) {
                Transporter t{new_id("tr-"), "T" + std::to_string(base + i), "", "", ""};
                d.transporters.push_back(t);
            });
            ASSERT_EQ(store.save(), std::nullopt);
        }
    };
    std::thread a(add, 0), b(add, 100);
    a.join();
    b.join();
    AppData on_disk = read_json<AppData>(read_file(file));
    ASSERT_EQ(on_disk.transporters.size(), 40u);
    std::set<std::string> ids;
    for (auto& t : on_disk.transporters) ids.insert(t.id);
    EXPECT_EQ(ids.size(), 40u);
}

TEST(StoreIds, StrictlyIncreasingAcrossThreads) {
    std::vector<std::string> a, b;
    std::thread ta([&] {
        for (int i = 0; i < 500; ++i) a.push_back(new_id("cust-"));
    });
    std::thread tb([&] {
        for (int i = 0; i < 500; ++i) b.push_back(new_id("cust-"));
    });
    ta.join();
    tb.join();
    std::set<std::string> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    EXPECT_EQ(all.size(), 1000u);
    for (std::size_t i = 1; i < a.size(); ++i) EXPECT_LT(std::stoll(a[i - 1].substr(5)), std::stoll(a[i].substr(5)));
}

// Ids run ahead of the clock in a burst; a store loaded soon after (or kept
// on a PC whose clock was later set back) holds ids the clock has not reached.
// New ids must pass every id the loaded store holds, whatever kind it names.
TEST(StoreIds, ALoadedStoreNeverGetsAnIdItAlreadyHolds) {
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    struct Case {
        const char* kind;
        std::function<void(AppData&, std::string)> put;
    };
    const Case cases[] = {
        {"customer", [](AppData& d, std::string id) { d.customers.emplace_back().id = id; }},
        {"document", [](AppData& d, std::string id) { d.documents.emplace_back().id = id; }},
        {"adjustment", [](AppData& d, std::string id) { d.stock_adjustments.emplace_back().id = id; }},
    };
    long long ahead = now + 20'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir tmp;
        AppData data = new_store();
        ahead += 5'000;
        c.put(data, "x-" + std::to_string(ahead));
        // Ids that are not "<prefix>-<digits>" set no floor.
        data.transporters.emplace_back().id = "tr-99999999999999999999999";
        data.suppliers.emplace_back().id = "sup-12ab";
        write_file(tmp.path / "data.json", to_json(data, {.indent = true}));
        (void)load_store(tmp.path / "data.json");
        const std::string next = new_id("cust-");
        EXPECT_GT(std::stoll(next.substr(5)), ahead) << next;
        EXPECT_LT(std::stoll(next.substr(5)), ahead + 1'000) << next;
    }
}
