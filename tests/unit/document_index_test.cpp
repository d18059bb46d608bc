// The document index the store keeps beside its documents, and the paged
// queries answered from it, checked against a plain reading of the documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <memory>
#include <random>

#include "store/document_index.hpp"
#include "store/document_query.hpp"
#include "store/store.hpp"
#include "unit/store_fixtures.hpp"

namespace cq {
namespace {

Document doc(std::string id, std::string type, std::string date, std::string name, double grand,
             std::string status = "Issued", std::string company = "") {
    Document d = record_defaults<Document>();
    d.id = std::move(id);
    d.doc_type = std::move(type);
    d.invoice_number = "INV-" + d.id;
    d.date = std::move(date);
    d.customer_name = std::move(name);
    d.status = std::move(status);
    d.company_id = std::move(company);
    d.grand_total = grand;
    d.total_taxable = std::round(grand / 1.18 * 100) / 100;
    d.total_tax = std::round((grand - d.total_taxable) * 100) / 100;
    return d;
}

AppData store_of(std::vector<Document> docs) {
    AppData data = new_store();
    data.documents = std::move(docs);
    return data;
}

// The answer worked out the long way: every document read, filtered, sorted
// and summed in rupees.
struct Expected {
    std::size_t total = 0;
    double taxable = 0, tax = 0, grand = 0;
    std::vector<std::string> ids;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether the register's search finds the document by `text`: in its number,
// party, GSTIN, phone (by its digits alone when the text reads as a phone
// number), a line's description, or its grand total as typed or as shown
// (with or without the rupee sign).
bool found_by(const Document& d, std::string text) {
    text = lower(text);
    if (text.rfind("\u20b9", 0) == 0) text.erase(0, 3);
    char typed[64];
    std::snprintf(typed, sizeof typed, "%.2f", d.grand_total);
    std::vector<std::string> fields = {d.invoice_number, d.customer_name, d.customer_gstin, d.customer_phone, typed};
    if (d.grand_total == 1180) fields.push_back("1,180.00");  // the one grouped amount of the fixtures
    for (const DocumentItem& line : d.items) fields.push_back(line.description);
    for (const std::string& f : fields)
        if (lower(f).find(text) != std::string::npos) return true;
    std::string digits, phone_digits;
    for (char c : text) digits += std::isdigit(static_cast<unsigned char>(c)) ? std::string(1, c) : "";
    for (char c : d.customer_phone)
        phone_digits += std::isdigit(static_cast<unsigned char>(c)) ? std::string(1, c) : "";
    const bool phone_like = digits.size() >= 4 && text.find_first_not_of("0123456789 +-()") == std::string::npos;
    return phone_like && phone_digits.find(digits) != std::string::npos;
}

Expected reference(const AppData& data, const DocumentQuery& q) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < data.documents.size(); ++i) {
        const Document& d = data.documents[i];
        const std::string active = data.active_company_id.empty() ? data.profile.id : data.active_company_id;
        if (!d.company_id.empty() && d.company_id != active) continue;
        if (!q.type.empty() && d.doc_type != q.type) continue;
        if (!q.status.empty() && d.status != q.status) continue;
        if (!q.from.empty() && d.date < q.from) continue;
        if (!q.to.empty() && d.date > q.to) continue;
        if (!q.text.empty() && !found_by(d, q.text)) continue;
        kept.push_back(i);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](std::size_t a, std::size_t b) { return data.documents[a].date < data.documents[b].date; });
    if (q.newest_first) std::reverse(kept.begin(), kept.end());
    Expected e;
    e.total = kept.size();
    for (std::size_t n = 0; n < kept.size(); ++n) {
        const Document& d = data.documents[kept[n]];
        if (n >= q.offset && e.ids.size() < q.limit) e.ids.push_back(d.id);
        if (d.status == "Cancelled" || d.status == "Draft") continue;
        e.taxable += d.total_taxable;
        e.tax += d.total_tax;
        e.grand += d.grand_total;
    }
    return e;
}

void expect_answer(const AppData& data, const DocumentIndex& index, const DocumentQuery& q, const std::string& what) {
    const Expected e = reference(data, q);
    const DocumentPage page = run_document_query(index, q);
    std::vector<std::string> ids;
    for (const DocumentSummary* s : page.items) ids.push_back(s->id);
    EXPECT_EQ(page.total, e.total) << what;
    EXPECT_EQ(ids, e.ids) << what;
    EXPECT_NEAR(page.totals.taxable / 100.0, e.taxable, 0.005) << what;
    EXPECT_NEAR(page.totals.tax / 100.0, e.tax, 0.005) << what;
    EXPECT_NEAR(page.totals.grand_total / 100.0, e.grand, 0.005) << what;
}

// A fixed small register: two companies, one document without company, one
// cancelled, two on the same day, mixed case in names and GSTINs.
AppData small_register() {
    AppData data = store_of({
        doc("a", "sale_invoice", "2026-04-02", "Asha Traders", 118),
        doc("b", "purchase_invoice", "2026-04-01", "Bharat Steel", 236),
        doc("c", "sale_invoice", "2026-04-02", "asha TRADERS", 59, "Cancelled"),
        doc("d", "sale_invoice", "2026-05-10", "Chetan", 1180, "Draft", "comp-1"),
        doc("e", "sale_invoice", "2026-04-03", "Other Co Buyer", 500, "Issued", "comp-2"),
        doc("f", "credit_note", "2026-03-31", "Dev", 11.8),
    });
    data.documents[1].customer_gstin = "27AAACB1234C1Z5";
    data.documents[0].customer_phone = "98765 43210";
    DocumentItem hammer = record_defaults<DocumentItem>();
    hammer.description = "Claw Hammer";
    data.documents[2].items = {hammer};
    return data;
}

TEST(DocumentQuery, AnswersAsAPlainReadingOfTheDocuments) {
    const AppData data = small_register();
    const DocumentIndex index(data);
    struct Case {
        const char* what;
        DocumentQuery q;
    };
    const Case cases[] = {
        {"everything newest first", {.limit = 50}},
        {"oldest first", {.limit = 50, .newest_first = false}},
        {"page two of two per page", {.limit = 2, .offset = 2}},
        {"offset past the end", {.limit = 2, .offset = 9}},
        {"count only", {.limit = 0}},
        {"one type", {.limit = 50, .type = "sale_invoice"}},
        {"unknown type", {.limit = 50, .type = "nothing"}},
        {"status", {.limit = 50, .status = "Cancelled"}},
        {"from", {.limit = 50, .from = "2026-04-02"}},
        {"to", {.limit = 50, .to = "2026-04-01"}},
        {"from and to of one day", {.limit = 50, .from = "2026-04-02", .to = "2026-04-02"}},
        {"empty range", {.limit = 50, .from = "2026-05-01", .to = "2026-04-01"}},
        {"party in other case", {.limit = 50, .text = "ASHA"}},
        {"number", {.limit = 50, .text = "inv-d"}},
        {"gstin in lower case", {.limit = 50, .text = "aaacb1234"}},
        {"text across fields matches nothing", {.limit = 50, .text = "a\nasha"}},
        {"phone by its digits", {.limit = 50, .text = "9876543210"}},
        {"phone typed with a dash", {.limit = 50, .text = "98765-432"}},
        {"three digits are no phone", {.limit = 50, .text = "987"}},
        {"amount as typed", {.limit = 50, .text = "236.00"}},
        {"amount as shown", {.limit = 50, .text = "\u20b91,180"}},
        {"item name", {.limit = 50, .text = "hammer"}},
        {"text with type and date", {.limit = 1, .text = "a", .type = "sale_invoice", .from = "2026-04-02"}},
    };
    for (const Case& c : cases) expect_answer(data, index, c.q, c.what);
}

TEST(DocumentQuery, KeepsTheActiveCompanyAndCountsDraftsAndCancelledAsNothing) {
    AppData data = small_register();
    DocumentIndex index(data);
    DocumentPage page = run_document_query(index, {.limit = 50});
    EXPECT_EQ(page.total, 5u);  // not the other company's
    // 118 + 236 + 11.8, the cancelled 59 and the draft 1180 left out, exact in paise
    EXPECT_EQ(page.totals.grand_total, 36580);
    ASSERT_EQ(page.items.size(), 5u);
    EXPECT_EQ(page.items[0]->id, "d");
    EXPECT_EQ(page.items[1]->id, "c");  // same day as "a" and created after it
    EXPECT_EQ(page.items[2]->id, "a");

    data.active_company_id = "comp-2";
    index.update(data);
    page = run_document_query(index, {.limit = 50});
    ASSERT_EQ(page.total, 5u);  // comp-2's own and those without a company
    EXPECT_EQ(page.items[0]->id, "e");
}

TEST(DocumentQuery, PageJsonCarriesSummariesAndTotals) {
    const AppData data = small_register();
    const DocumentIndex index(data);
    const std::string json = document_page_json(run_document_query(index, {.limit = 1, .type = "purchase_invoice"}));
    EXPECT_EQ(json, R"({"total":1,"totals":{"taxable":200.0,"tax":36.0,"grand_total":236.0},"items":[{"id":"b",)"
                    R"("doc_type":"purchase_invoice","invoice_number":"INV-b","date":"2026-04-01","company_id":"",)"
                    R"("customer_name":"Bharat Steel","customer_gstin":"27AAACB1234C1Z5","status":"Issued",)"
                    R"("total_taxable":200.0,"total_tax":36.0,"grand_total":236.0,"synced":false}]})");
}

TEST(DocumentQuery, TotalsOfStoredAmountsBeyondAnyBillStayInRange) {
    // Stores written before amounts were bounded: each figure counts at most
    // ₹10^13, and a sum past the range of paise stays at its end.
    const AppData far =
        store_of({doc("a", "sale_invoice", "2026-04-01", "A", 1e300), doc("b", "sale_invoice", "2026-04-02", "B", 1e21),
                  doc("c", "sale_invoice", "2026-04-03", "C", 118)});
    const DocumentPage page = run_document_query(DocumentIndex(far), {.limit = 50});
    EXPECT_EQ(page.totals.grand_total, 2 * 1'000'000'000'000'000 + 11800);

    std::vector<Document> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(doc("m" + std::to_string(i), "sale_invoice", "2026-04-01", "M", 1e13));
    const AppData full = store_of(std::move(many));
    const DocumentIndex index(full);
    for (const DocumentQuery& q : {DocumentQuery{.limit = 10}, DocumentQuery{.limit = 10, .from = "2026-04-01"}}) {
        const DocumentPage p = run_document_query(index, q);
        EXPECT_EQ(p.totals.grand_total, std::numeric_limits<std::int64_t>::max());
        EXPECT_GT(p.totals.taxable, 0);
    }
}

TEST(DocumentIndex, DateKeyReadsOnlyFullIsoDates) {
    EXPECT_EQ(date_key("2026-04-02"), 20260402u);
    for (const char* bad : {"", "2026-4-02", "2026/04/02", "2026-04-0x", "02-04-2026", "2026-04-021"})
        EXPECT_EQ(date_key(bad), 0u) << bad;
}

// Every kind of change the program makes to the documents, in random order,
// through the store's write: after each, the index the store kept equals one
// built afresh, and queries agree with the plain reading.
TEST(DocumentIndex, StoreKeepsItEqualToARebuildThroughRandomChanges) {
    test::TempDir dir;
    Store store(dir.path / "data.json", small_register());
    DerivedIndexes plugged;
    plugged.push_back(std::make_unique<DocumentIndex>());
    store.plug_indexes(std::move(plugged));
    std::mt19937 rng(12345);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const char* types[] = {"sale_invoice", "purchase_invoice", "credit_note", "quotation"};
    const char* statuses[] = {"Issued", "Draft", "Cancelled"};
    const char* companies[] = {"", "comp-1", "comp-2"};
    const char* names[] = {"Asha", "BHARAT", "chetan", "Dev Rao"};
    int next = 0;
    for (int step = 0; step < 400; ++step) {
        const int op = static_cast<int>(pick(10));
        const std::string date = "2026-0" + std::to_string(1 + pick(9)) + "-1" + std::to_string(pick(10));
        const std::size_t builds =
            store.read_indexed<DocumentIndex>([](const AppData&, const DocumentIndex& i) { return i.full_builds(); });
        bool builds_again = true;
        if (op == 8) {  // an open write, as restores and imports make
            store.write([&](AppData& d) {
                if (d.documents.empty()) return;
                Document& some = d.documents[pick(d.documents.size())];
                some.synced = !some.synced;
                some.company_id = companies[pick(3)];
            });
        } else {
            // The recorded writes of saves and deletions.
            store.write_tracked([&](DocumentWrite& w) {
                const std::vector<Document>& docs = w.data().documents;
                if (op <= 2 || docs.empty()) {  // a new document
                    w.put(doc("n" + std::to_string(next++), types[pick(4)], date, names[pick(4)],
                              static_cast<double>(pick(100000)) / 100, statuses[pick(3)], companies[pick(3)]));
                    builds_again = false;
                    return;
                }
                Document some = docs[pick(docs.size())];
                switch (op) {
                    case 3:
                        w.drop(some.id);
                        builds_again = false;
                        return;
                    case 4: some.status = statuses[pick(3)]; break;
                    case 5:
                        some.date = date;
                        some.grand_total += 1;
                        break;
                    case 6:
                        some.customer_name = names[pick(4)];
                        some.customer_gstin = "27abc" + std::to_string(pick(9));
                        break;
                    case 9:
                        some.company_id = companies[pick(3)];
                        some.doc_type = types[pick(4)];
                        break;
                    default: w.part(&AppData::active_company_id) = companies[pick(3)]; return;
                }
                w.put(some);
                builds_again = false;
            });
        }
        store.read_indexed<DocumentIndex>([&](const AppData& d, const DocumentIndex& index) {
            ASSERT_TRUE(index == DocumentIndex(d)) << "after step " << step << " (operation " << op << ")";
            // Edits, new documents and removals are followed where they stand.
            if (!builds_again) EXPECT_EQ(index.full_builds(), builds) << "step " << step << " (operation " << op << ")";
            expect_answer(d, index, {.limit = 7, .offset = pick(5)}, "unfiltered");
            expect_answer(
                d, index,
                {.limit = 7, .text = "a", .type = types[pick(4)], .from = "2026-03-01", .newest_first = false},
                "filtered");
        });
        if (::testing::Test::HasFailure()) break;
    }
}

}  // namespace
}  // namespace cq
