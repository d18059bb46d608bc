// Amendments in GSTR-1: a document of a filed month changed later is filed
// in its month as it stood, and in the amendment table of the month the
// change was made in, as it now stands with the number and date first
// filed. Each case: one December document, changed in January; the January
// portal file's table compared with the one built here by hand, and the
// January GSTR-3B counting the difference. The company is in Maharashtra.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "books/filed_months.hpp"
#include "reports/gstr1_portal.hpp"
#include "reports/gstr3b.hpp"
#include "unit/computed_store.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;
using test::Doc;

const char* kKA = "Karnataka ( 29 )";

// The store holding `before` as it was filed and then as changed by `change`, in January.
AppData amended(const Doc& before, void (*change)(Document&)) {
    AppData data = test::store_with({before});
    Document& doc = data.documents.front();
    const Document filed = doc;
    change(doc);
    calculate(doc, data.profile);
    record_amendment(doc, filed, "2027-01-14", "2027-01-14T10:00:00Z");
    return data;
}

TEST(Gstr1Amendments, EachTableOfTheMonthTheChangeIsMadeIn) {
    struct Case {
        const char* name;
        Doc before;
        void (*change)(Document&);
        const char* table;
        const char* want;       // the table in the January file
        double taxable_change;  // 3.1(a) or (b), January
        double igst_change;
    };
    const Case cases[] = {
        {"a large invoice to an unregistered buyer in Karnataka, its value raised",
         {"sale_invoice", "INV-7", "2026-12-03", "", kKA, {{1, 150000, 18}}},
         [](Document& d) { d.items[0].price = 160000; },
         "b2cla",
         R"([{"pos":"29","inv":[{"oinum":"INV-7","oidt":"03-12-2026","inum":"INV-7","idt":"03-12-2026",
             "val":188800.0,"itms":[{"num":1,"itm_det":{"rt":18.0,"txval":160000.0,"iamt":28800.0,"csamt":0.0}}]}]}])",
         10000,
         1800},
        {"an export with IGST, its number corrected",
         {"sale_invoice", "EX-1", "2026-12-04", "", "Other Countries ( 96 )", {{2, 5000, 18}}, "WPAY"},
         [](Document& d) { d.invoice_number = "EXP-1"; },
         "expa",
         R"([{"exp_typ":"WPAY","inv":[{"oinum":"EX-1","oidt":"04-12-2026","inum":"EXP-1","idt":"04-12-2026",
             "val":11800.0,"sbpcode":"INMAA1","sbnum":"1234567","sbdt":"12-07-2025",
             "itms":[{"txval":10000.0,"rt":18.0,"iamt":1800.0,"csamt":0.0}]}]}])",
         0,
         0},
        {"a credit note on a large invoice to an unregistered buyer, lowered",
         {"credit_note", "CN-5", "2026-12-09", "", kKA, {{1, 120000, 18}}, "", "INV-99", "2026-11-02"},
         [](Document& d) { d.items[0].price = 110000; },
         "cdnura",
         R"([{"ont_num":"CN-5","ont_dt":"09-12-2026","typ":"B2CL","ntty":"C","nt_num":"CN-5","nt_dt":"09-12-2026",
             "val":129800.0,"pos":"29",
             "itms":[{"num":1,"itm_det":{"rt":18.0,"txval":110000.0,"iamt":19800.0,"csamt":0.0}}]}])",
         10000,
         1800},
    };
    for (const Case& c : cases) {
        const AppData data = amended(c.before, c.change);
        const Gstr1Report dec = build_gstr1(data, "2026-12-01", "2026-12-31");
        const Gstr1Report jan = build_gstr1(data, "2027-01-01", "2027-01-31");
        const Json file = Json::parse(gstr1_portal_json(jan, "012027"));
        EXPECT_EQ(file[c.table], Json::parse(c.want)) << c.name;
        // December's own file is as it was filed: the first version, under its first number.
        const std::string december = gstr1_portal_json(dec, "122026");
        EXPECT_NE(december.find("\"" + c.before.number + "\""), std::string::npos) << c.name;
        EXPECT_EQ(december.find("oinum"), std::string::npos) << c.name;
        const Gstr3bReport r = build_gstr3b(data, "2027-01-01", "2027-01-31");
        const TaxSplit& changed = c.before.export_type.empty() ? r.osup_det : r.osup_zero;
        EXPECT_EQ(changed.taxable, to_paise(c.taxable_change)) << c.name;
        EXPECT_EQ(changed.igst, to_paise(c.igst_change)) << c.name;
    }
}

// Two changes in one month report the version at the month's end; a change
// in a later month again reports against the first number and date.
TEST(Gstr1Amendments, TheVersionOfEachMonth) {
    AppData data =
        test::store_with({{"sale_invoice", "INV-1", "2026-12-02", test::kBuyerKarnataka, kKA, {{1, 100, 18}}}});
    Document& doc = data.documents.front();
    auto change = [&](double price, const char* today) {
        const Document before = doc;
        doc.items[0].price = price;
        calculate(doc, data.profile);
        record_amendment(doc, before, today, "");
    };
    change(200, "2027-01-05");
    change(300, "2027-01-25");
    change(400, "2027-02-10");
    struct Case {
        const char* from;
        const char* to;
        double value;  // the December invoice as this period's return takes it (B2B or B2BA)
        bool amendment;
    };
    const Case cases[] = {{"2026-12-01", "2026-12-31", 118, false},
                          {"2027-01-01", "2027-01-31", 354, true},
                          {"2027-02-01", "2027-02-28", 472, true},
                          {"2027-03-01", "2027-03-31", 0, false}};
    for (const Case& c : cases) {
        const Gstr1Report g = build_gstr1(data, c.from, c.to);
        const std::vector<Gstr1Doc>& table = c.amendment ? g.b2ba : g.b2b;
        if (c.value == 0) {
            EXPECT_TRUE(g.b2b.empty() && g.b2ba.empty()) << c.from;
            continue;
        }
        ASSERT_EQ(table.size(), 1u) << c.from;
        EXPECT_EQ(table[0].value, to_paise(c.value)) << c.from;
        if (c.amendment) EXPECT_EQ(table[0].amended_number, "INV-1") << c.from;
    }
    // February's GSTR-3B counts February's change only: 400 - 300.
    EXPECT_EQ(build_gstr3b(data, "2027-02-01", "2027-02-28").osup_det.taxable, to_paise(100));
}

}  // namespace
}  // namespace cq

namespace cq {
namespace {

// A purchase return entered, as before suppliers' notes had a type of their
// own, as our debit note to the supplier: filed as it stands, and named.
TEST(Gstr1Amendments, ADebitNoteToASupplierIsNamed) {
    AppData data = test::store_with(
        {{"debit_note", "DN-1", "2026-12-04", test::kBuyerKarnataka, kKA, {{1, 100, 18}}, "", "B-9", "2026-12-01"}});
    data.documents[0].customer_id = "sup-17";
    const Gstr1Report g = build_gstr1(data, "2026-12-01", "2026-12-31");
    ASSERT_EQ(g.cdnr.size(), 1u);
    EXPECT_TRUE(std::any_of(g.warnings.begin(), g.warnings.end(), [](const Gstr1Warning& w) {
        return w.number == "DN-1" && w.message.starts_with("debit note to a supplier");
    }));
    data.documents[0].customer_id = "cust-3";
    const Gstr1Report ours = build_gstr1(data, "2026-12-01", "2026-12-31");
    EXPECT_TRUE(std::none_of(ours.warnings.begin(), ours.warnings.end(),
                             [](const Gstr1Warning& w) { return w.message.starts_with("debit note to a supplier"); }));
}

}  // namespace
}  // namespace cq
