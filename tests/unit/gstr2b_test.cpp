// GSTR-2B against the books: the bill-number rule, reading the portal's JSON,
// and a month built from hand-chosen bills, each ending in the status the
// ladder gives it; the input tax 2B allows.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include <nlohmann/json.hpp>

#include "books/gstr2b.hpp"
#include "gst_engine/bill_number.hpp"

namespace cq {
namespace {

TEST(BillNumber, AsTwoBooksCompareIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"INV-001", "INV1"},
        {"inv 1", "INV1"},
        {"INV/007/25-26", "INV7"},
        {"INV/7/2025-26", "INV7"},
        {"2025-2026/INV/7", "INV7"},
        {"FY25-26/INV-7", "INV7"},
        {"FY 2025-26 INV 7", "INV7"},
        {"0042", "42"},
        {"000", "0"},
        {"A0B007", "A0B7"},
        {"25-26", "2526"},         // nothing but the year: kept
        {"INV-25-27", "INV2527"},  // not a financial year
        {"S/1000/24-25", "S1000"},
        {"", ""},
    };
    for (const auto& [typed, normalised] : cases) EXPECT_EQ(normalised_bill_number(typed), normalised) << typed;
}

using Json = nlohmann::json;

const char* kSupplierA = "27AAPFU0939F1ZV";
const char* kSupplierB = "24AAACM1234A1ZE";

Document bill(const std::string& id, const char* gstin, const std::string& number, const std::string& date,
              double taxable, double cgst, double sgst, const char* type = "purchase_invoice") {
    Document d = record_defaults<Document>();
    d.id = id;
    d.doc_type = type;
    d.company_id = "comp-1";
    d.status = "Issued";
    d.customer_name = std::string("Supplier ") + gstin;
    d.customer_gstin = gstin;
    d.invoice_number = number;
    d.date = date;
    d.total_taxable = taxable;
    d.total_cgst = cgst;
    d.total_sgst = sgst;
    d.total_tax = cgst + sgst;
    return d;
}

Json inv(const std::string& number, const std::string& dt, double taxable, double cgst, double sgst,
         const char* itc = "Y", const char* reason = "") {
    return {{"inum", number},   {"typ", "R"}, {"dt", dt},      {"val", taxable + cgst + sgst},
            {"pos", "27"},      {"rev", "N"}, {"itcavl", itc}, {"rsn", reason},
            {"txval", taxable}, {"igst", 0},  {"cgst", cgst},  {"sgst", sgst},
            {"cess", 0}};
}

// A month of 2B as the portal writes it, from hand-chosen documents.
std::string month_file() {
    Json a_invoices = Json::array({
        inv("INV-101", "03-04-2026", 1000, 90, 90),     // exact
        inv("inv-0102", "04-04-2026", 2000, 180, 180),  // case and a leading zero
        inv("INV-103", "11-04-2026", 500, 45, 45),      // the bill is dated 6 days before
        inv("INV-104", "12-04-2026", 800.80, 72, 72),   // ₹0.80 more taxable than the bill
        inv("INV-105", "13-04-2026", 1000, 95, 95),     // ₹5 more tax a head than the bill
        inv("INV-106", "14-04-2026", 700, 63, 63, "N",
            "POS and supplier state are same but recipient state is different"),
        inv("INV-900", "20-04-2026", 300, 27, 27),   // only in 2B
        inv("INV-107", "15-04-2026", 100, 9, 9),     // two bills of the same tax:
        inv("INV-108", "15-04-2026", 100, 9, 9),     // each by its own number
        inv("X-77", "18-04-2026", 640, 57.6, 57.6),  // a number not in the books, its amounts are
    });
    Json notes = Json::array({{{"ntnum", "CN-5"},
                               {"typ", "C"},
                               {"suptyp", "R"},
                               {"dt", "22-04-2026"},
                               {"val", 118},
                               {"itcavl", "Y"},
                               {"txval", 100},
                               {"igst", 0},
                               {"cgst", 9},
                               {"sgst", 9},
                               {"cess", 0}}});
    Json file = {{"data",
                  {{"gstin", "27AAAAA0000A1Z5"},
                   {"rtnprd", "042026"},
                   {"gendt", "14-05-2026"},
                   {"docdata",
                    {{"b2b", Json::array({{{"ctin", kSupplierA}, {"trdnm", "Alpha Traders"}, {"inv", a_invoices}}})},
                     {"cdnr", Json::array({{{"ctin", kSupplierB}, {"trdnm", "Beta Mills"}, {"nt", notes}}})},
                     {"impg", Json::array({{{"refdt", "10-04-2026"},
                                            {"portcode", "INNSA1"},
                                            {"boenum", "7654321"},
                                            {"boedt", "09-04-2026"},
                                            {"txval", 5000},
                                            {"igst", 900},
                                            {"cess", 0}}})}}}}}};
    return file.dump();
}

AppData month_books() {
    AppData d = new_store();
    d.profile.gstin = "27AAAAA0000A1Z5";
    d.companies[0].gstin = d.profile.gstin;
    d.documents = {
        bill("doc-1", kSupplierA, "INV-101", "2026-04-03", 1000, 90, 90),
        bill("doc-2", kSupplierA, "INV-102", "2026-04-04", 2000, 180, 180),
        bill("doc-3", kSupplierA, "INV-103", "2026-04-05", 500, 45, 45),
        bill("doc-4", kSupplierA, "INV-104", "2026-04-12", 800, 72, 72),
        bill("doc-5", kSupplierA, "INV-105", "2026-04-13", 1000, 90, 90),
        bill("doc-6", kSupplierA, "INV-106", "2026-04-14", 700, 63, 63),
        bill("doc-7", kSupplierA, "INV-107", "2026-04-15", 100, 9, 9),
        bill("doc-8", kSupplierA, "INV-108", "2026-04-15", 100, 9, 9),
        bill("doc-9", kSupplierA, "INV-109", "2026-04-19", 640, 57.6, 57.6),  // 2B has it as X-77
        bill("doc-10", kSupplierA, "INV-110", "2026-04-25", 400, 36, 36),     // only in the books
        bill("doc-11", kSupplierB, "cn/5", "2026-04-22", 100, 9, 9, "supplier_credit_note"),
        bill("doc-12", kSupplierA, "INV-111", "2026-05-02", 400, 36, 36),  // another month
    };
    return d;
}

struct Gstr2bTest : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("cq-2b-" + std::to_string(std::random_device{}()));
    Store store{dir / "data.json", month_books()};
    Gstr2bTest() { std::filesystem::create_directories(dir); }
    ~Gstr2bTest() override { std::filesystem::remove_all(dir); }
    Gstr2bReconciliation recon(const AppData& d) { return reconcile_gstr2b(d, "2026-04"); }
    template <class F>
    auto with(F f) {
        return store.read([&](const AppData& d) { return f(d, recon(d)); });
    }
};

const Gstr2bRow& row_of(const Gstr2bReconciliation& r, const std::string& number) {
    for (const Gstr2bRow& row : r.rows)
        if (row.entry >= 0 && r.statement->entries[static_cast<std::size_t>(row.entry)].number == number) return row;
    static const Gstr2bRow none;
    ADD_FAILURE() << "no 2B row " << number;
    return none;
}

TEST_F(Gstr2bTest, EachDocumentEndsInItsStatus) {
    const Gstr2bImported first = import_gstr2b(store, month_file());
    EXPECT_EQ(first.period, "2026-04");
    EXPECT_EQ(first.added, 12u);
    // The same file again is the same statement.
    const Gstr2bImported again = import_gstr2b(store, month_file());
    EXPECT_TRUE(again.already);
    EXPECT_EQ(again.total, 12u);

    with([&](const AppData&, const Gstr2bReconciliation& r) {
        struct Case {
            const char* number;
            MatchStatus status;
            const char* how;
            const char* bill;
            std::vector<std::pair<std::string, double>> differences;
        } cases[] = {
            {"INV-101", MatchStatus::matched, "exact", "doc-1", {}},
            {"inv-0102", MatchStatus::matched, "number", "doc-2", {}},
            {"INV-103", MatchStatus::matched, "number", "doc-3", {{"date", 6}}},
            {"INV-104", MatchStatus::matched, "exact", "doc-4", {}},  // within ₹1
            {"INV-105", MatchStatus::mismatch, "number", "doc-5", {{"cgst", 5}, {"sgst", 5}}},
            {"INV-106", MatchStatus::matched, "exact", "doc-6", {}},
            {"INV-900", MatchStatus::only_in_2b, "", "", {}},
            {"INV-107", MatchStatus::matched, "exact", "doc-7", {}},
            {"INV-108", MatchStatus::matched, "exact", "doc-8", {}},
            {"X-77", MatchStatus::suggested, "amount", "doc-9", {{"date", -1}}},
            {"CN-5", MatchStatus::matched, "number", "doc-11", {}},
            {"7654321", MatchStatus::only_in_2b, "", "", {}},  // a bill of entry: no purchase bill pairs with it
        };
        for (const Case& c : cases) {
            const Gstr2bRow& row = row_of(r, c.number);
            EXPECT_EQ(match_status_name(row.status), match_status_name(c.status)) << c.number;
            EXPECT_EQ(row.how, c.how) << c.number;
            EXPECT_EQ(row.document_id, c.bill) << c.number;
            std::vector<std::pair<std::string, double>> got;
            for (const MatchDifference& m : row.differences) got.emplace_back(m.field, m.by);
            EXPECT_EQ(got, c.differences) << c.number;
        }
        const auto only_books = std::count_if(r.rows.begin(), r.rows.end(), [](const Gstr2bRow& row) {
            return row.status == MatchStatus::only_in_books;
        });
        EXPECT_EQ(only_books, 1);
        EXPECT_EQ(r.rows.back().document_id, "doc-10");
        EXPECT_EQ(r.totals[static_cast<int>(MatchStatus::matched)].count, 8u);
        EXPECT_EQ(r.totals[static_cast<int>(MatchStatus::only_in_2b)].taxable, 530000);  // paise
        return 0;
    });
}

TEST_F(Gstr2bTest, SeveralFilesOfOneMonthMakeOneStatement) {
    // The portal splits a large month: here its invoices and its notes.
    Json whole = Json::parse(month_file());
    Json invoices = whole, notes = whole;
    invoices["data"]["docdata"].erase("cdnr");
    notes["data"]["docdata"].erase("b2b");
    notes["data"]["docdata"].erase("impg");
    EXPECT_EQ(import_gstr2b(store, invoices.dump()).added, 11u);
    const Gstr2bImported second = import_gstr2b(store, notes.dump());
    EXPECT_FALSE(second.already);
    EXPECT_EQ(second.added, 1u);
    EXPECT_EQ(second.total, 12u);
    // The whole file after its parts adds nothing new.
    EXPECT_EQ(import_gstr2b(store, month_file()).added, 0u);
    with([&](const AppData& d, const Gstr2bReconciliation& r) {
        EXPECT_EQ(d.gstr2b_statements.size(), 1u);
        EXPECT_EQ(r.statement->files.size(), 3u);
        EXPECT_EQ(row_of(r, "CN-5").status, MatchStatus::matched);
        return 0;
    });
}

TEST_F(Gstr2bTest, InputTaxByWhat2BAllows) {
    import_gstr2b(store, month_file());
    with([&](const AppData&, const Gstr2bReconciliation& r) {
        // Matched with credit: INV-101, 102, 103, 104, 107, 108 (CGST 90+180+45+72+9+9 = 405), less
        // the credit note's 9; INV-106 is matched but 2B gives no credit.
        EXPECT_EQ(r.credit.cgst, 39600);
        EXPECT_EQ(r.credit.sgst, 39600);
        EXPECT_EQ(r.credit.igst, 0);
        std::vector<std::string> deferred = r.credit.deferred;
        std::sort(deferred.begin(), deferred.end());
        EXPECT_EQ(deferred, (std::vector<std::string>{"doc-10", "doc-5", "doc-6", "doc-9"}));
        return 0;
    });
}

TEST_F(Gstr2bTest, PairedByHandAndUndone) {
    import_gstr2b(store, month_file());
    const std::string x77 =
        with([&](const AppData&, const Gstr2bReconciliation& r) { return row_of(r, "X-77").entry_key; });
    const std::string only =
        with([&](const AppData&, const Gstr2bReconciliation& r) { return row_of(r, "INV-900").entry_key; });
    pair_gstr2b(store, "2026-04", x77, "doc-9");  // the suggestion confirmed
    pair_gstr2b(store, "2026-04", only, "doc-10");
    with([&](const AppData&, const Gstr2bReconciliation& r) {
        EXPECT_EQ(row_of(r, "X-77").status, MatchStatus::matched);
        EXPECT_EQ(row_of(r, "X-77").how, "manual");
        const Gstr2bRow& hand = row_of(r, "INV-900");
        EXPECT_EQ(hand.status, MatchStatus::matched);
        EXPECT_EQ(hand.document_id, "doc-10");
        EXPECT_FALSE(hand.differences.empty());
        if (!hand.differences.empty()) {
            EXPECT_EQ(hand.differences[0].field, "date");
            EXPECT_EQ(hand.differences[0].by, -5);
        }
        return 0;
    });
    // Kept apart from every bill, then undone.
    pair_gstr2b(store, "2026-04", x77, "");
    with([&](const AppData&, const Gstr2bReconciliation& r) {
        EXPECT_EQ(row_of(r, "X-77").status, MatchStatus::only_in_2b);
        return 0;
    });
    undo_pairing(store, "2026-04", x77);
    undo_pairing(store, "2026-04", only);
    with([&](const AppData&, const Gstr2bReconciliation& r) {
        EXPECT_EQ(row_of(r, "X-77").status, MatchStatus::suggested);
        EXPECT_EQ(row_of(r, "INV-900").status, MatchStatus::only_in_2b);
        return 0;
    });
    try {
        pair_gstr2b(store, "2026-04", x77, "doc-12");
        ADD_FAILURE() << "paired a bill of another month";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, FailureKind::refused);
    }
}

TEST(Gstr2bFile, RefusesWhatIsNotThePortalsFile) {
    for (const char* text :
         {"not json", R"({"data":{"rtnprd":"042026"}})", R"({"data":{"rtnprd":"132026","docdata":{}}})",
          R"({"data":{"rtnprd":"042026","docdata":{"b2b":[{"ctin":"X","inv":[{"inum":"1","dt":"2026-04-01"}]}]}}})"}) {
        try {
            read_gstr2b(text);
            ADD_FAILURE() << text;
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind, FailureKind::refused) << text;
        }
    }
}

}  // namespace
}  // namespace cq
