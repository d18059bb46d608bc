// A store written by an earlier version is brought up once, as it is read:
// the step's work shows in the loaded store, and loading what was then saved
// changes nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "books/store_upgrade.hpp"
#include "store/store.hpp"
#include "store_fixtures.hpp"

namespace cq {

// Internal: books_rules_test.cpp has its own.
static std::ostream& operator<<(std::ostream& os, const ProductQty& m) {
    return os << "{" << m.product_id << ", " << m.qty << "}";
}

namespace {

using namespace cq::test;
namespace fs = std::filesystem;

// As an earlier version wrote it: no books_version, no active company, the
// stock only in current_stock, and a ledger entry and an issued sale invoice
// (two pens) that name no company and record no moves.
std::string older_store() {
    std::string product = kProductJson;
    product.insert(product.size() - 1, R"(,"current_stock":10)");
    return std::string(R"({"profile":)") + kProfileJson + R"(,"customers":[],"suppliers":[],"products":[)" + product +
           R"(],"stock_adjustments":[{"id":"adj-5","product_id":"prod-9","product_name":"Pen","qty_change":10,)"
           R"("reason":"Opening stock","date":"2025-01-02 10:00","remaining_stock":10}])"
           R"(,"transporters":[],"documents":[)" +
           document_json() + R"(],"next_invoice_num":2})";
}

std::vector<std::string>* g_log = nullptr;
void remember(const std::string& line) { g_log->push_back(line); }

AppData load(const fs::path& file, std::vector<std::string>& log, JournalLoad* journal = nullptr) {
    log.clear();
    g_log = &log;
    return load_store(file, {}, remember, nullptr, journal, upgrade_store);
}

TEST(StoreUpgrade, AnOlderStoreIsBroughtUpOnceAndASecondLoadChangesNothing) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    write_file(file, older_store());
    std::vector<std::string> log;

    const AppData first = load(file, log);
    EXPECT_EQ(first.books_version, kBooksVersion);
    ASSERT_EQ(first.documents.size(), 1u);
    EXPECT_EQ(first.documents[0].company_id, "comp-1");
    EXPECT_EQ(first.documents[0].stock_moves, (std::vector<ProductQty>{{"prod-9", -2}}));
    ASSERT_EQ(first.products.size(), 1u);
    EXPECT_EQ(first.products[0].company_stock, (std::vector<CompanyStock>{{"comp-1", 10}}));
    EXPECT_EQ(first.products[0].current_stock, 10) << "the moves are recorded, not made again";
    ASSERT_EQ(first.stock_adjustments.size(), 1u);
    EXPECT_EQ(first.stock_adjustments[0].company_id, "comp-1");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "1 stored document(s) had no company; given the active company comp-1",
                       "Stock of 1 product(s) kept before stock was held per company; given to the active "
                       "company comp-1"}));
    EXPECT_EQ(read_file(file), older_store()) << "loading writes nothing";

    // Bringing up what is already current is bringing up once.
    AppData again = first;
    upgrade_store(again, remember);
    EXPECT_EQ(again, first);

    {
        Store store(file, first);
        store.set_daily_backups(false);
        ASSERT_EQ(store.save(), std::nullopt);
    }
    const std::string saved = read_file(file);
    EXPECT_EQ(load(file, log), first);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(read_file(file), saved);
}

// The journal is written on the store as it was brought up, while the file
// on disk stays in the older form until it is next written whole: every load
// brings the file up the same way before the journal's records apply.
TEST(StoreUpgrade, AJournalOnAnOlderFileAppliesToTheStoreAsBroughtUp) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    write_file(file, older_store());
    std::vector<std::string> log;
    JournalLoad journal;
    Store store(file, load(file, log, &journal));
    store.set_daily_backups(false);
    store.use_journal(journal);
    ASSERT_TRUE(journal.base.has_value());

    store.write_tracked([](DocumentWrite& write) {
        Document doc = write.data().documents.at(0);
        doc.id = "doc-78";
        doc.invoice_number = "INV-0002";
        write.put(doc);
        Product& pen = write.part(&AppData::products)[0];
        pen.company_stock[0].current_stock = pen.current_stock = 8;
    });
    ASSERT_EQ(store.save(), std::nullopt);
    ASSERT_EQ(read_file(file), older_store()) << "the change went to the journal";

    const AppData reloaded = load(file, log);
    EXPECT_EQ(reloaded, store.read([](const AppData& d) { return d; }));
    EXPECT_EQ(reloaded.documents.at(1).company_id, "comp-1");
}

}  // namespace
}  // namespace cq
