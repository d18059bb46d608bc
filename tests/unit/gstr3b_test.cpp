// GSTR-3B on a month worked out by hand: the company is in Maharashtra (27).
//
// Outward, August 2025 (tax as the engine computes it, each line on its
// value in paise):
//   S-1 B2B within the state, 2 x 1000 at 18 %:   2000, CGST 180, SGST 180
//   S-2 B2CS to Gujarat (24), 5000 at 12 %:        5000, IGST 600
//   S-3 B2CL to Karnataka (29), 150000 at 5 %:    150000, IGST 7500
//   CN-1 credit note on S-2, 1000 at 12 %:        -1000, IGST -120 (netted into B2CS)
//   DN-1 debit note, registered, 100 at 18 %:       100, CGST 9, SGST 9
//   S-7 under reverse charge to Karnataka, 1000 at 18 %: 1000, IGST 180 paid by the recipient
//   => 3.1(a) 2000 + 5000 + 150000 - 1000 + 100 + 1000 = 157100;
//      IGST 600 + 7500 - 120 = 7980; CGST = SGST = 180 + 9 = 189
//   S-4 export with IGST, 10000 at 18 %:           => 3.1(b) 10000, IGST 1800
//   S-5 nil-rated 300 and exempt 200:              => 3.1(c) 500
//   S-6 non-GST 50:                                => 3.1(e) 50
//   3.2: Gujarat 5000 - 1000 = 4000, IGST 600 - 120 = 480; Karnataka 150000, IGST 7500
//
// Inward (every bill's place of supply Maharashtra, where the goods arrive;
// the supplier's state, from its GSTIN, decides the heads):
//   P-1 registered supplier, Karnataka, 10000 at 18 %: IGST 1800           -> ITC "OTH"
//   P-2 registered supplier, Maharashtra, 2 x 500 at 12 %: CGST 60, SGST 60 -> ITC "OTH"
//   P-3 reverse charge, Maharashtra, 2000 at 5 %: CGST 50, SGST 50
//       -> 3.1(d) 2000, CGST 50, SGST 50, and ITC "ISRC" CGST 50, SGST 50
//   P-4 supplier without GSTIN, 100 at 18 %: tax 18 not claimed, a warning
//   P-5 a draft and P-6 of July: not counted
//   => net ITC: IGST 1800, CGST 110, SGST 110
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "reports/gstr3b.hpp"
#include "reports/report_tables.hpp"
#include "unit/computed_store.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;
using test::Doc;

const char* kMH = "Maharashtra ( 27 )";
const char* kGJ = "Gujarat ( 24 )";
const char* kKA = "Karnataka ( 29 )";

AppData august() {
    const std::string mh = test::buyer_maharashtra(), ka = test::kBuyerKarnataka;
    return test::store_with({
        {"sale_invoice", "S-1", "2025-08-01", mh, kMH, {{2, 1000, 18}}},
        {"sale_invoice", "S-2", "2025-08-02", "", kGJ, {{1, 5000, 12}}},
        {"sale_invoice", "S-3", "2025-08-03", "", kKA, {{1, 150000, 5}}},
        {"credit_note", "CN-1", "2025-08-04", "", kGJ, {{1, 1000, 12}}, "", "S-2", "2025-08-02"},
        {"debit_note", "DN-1", "2025-08-05", mh, kMH, {{1, 100, 18}}, "", "S-1", "2025-08-01"},
        {"sale_invoice", "S-7", "2025-08-06", ka, kKA, {{1, 1000, 18}}, "", "", "", true},
        {"sale_invoice", "S-4", "2025-08-07", "", "Other Countries ( 96 )", {{1, 10000, 18}}, "WPAY"},
        {"sale_invoice", "S-5", "2025-08-08", "", kMH, {{1, 300, 0}, {1, 200, 0, "0402", "exempt"}}},
        {"sale_invoice", "S-6", "2025-08-09", "", kMH, {{1, 50, 0, "2710", "non_gst"}}},
        {"purchase_invoice", "P-1", "2025-08-10", ka, kMH, {{1, 10000, 18}}},
        {"purchase_invoice", "P-2", "2025-08-11", mh, kMH, {{2, 500, 12}}},
        {"purchase_invoice", "P-3", "2025-08-12", mh, kMH, {{1, 2000, 5}}, "", "", "", true},
        {"purchase_invoice", "P-4", "2025-08-13", "", kMH, {{1, 100, 18}}},
        {"purchase_invoice", "P-5", "2025-08-14", ka, kMH, {{1, 999, 18}}, "", "", "", false, "Draft"},
        {"purchase_invoice", "P-6", "2025-07-31", ka, kMH, {{1, 888, 18}}},
    });
}

TaxSplit rs(double taxable, double igst, double cgst, double sgst) {
    return {to_paise(taxable), to_paise(igst), to_paise(cgst), to_paise(sgst), 0};
}

TEST(Gstr3b, HandWorkedMonth) {
    const Gstr3bReport r = build_gstr3b(august(), "2025-08-01", "2025-08-31");
    struct Row {
        const char* name;
        const TaxSplit& got;
        TaxSplit want;
    };
    const Row rows[] = {
        {"3.1(a)", r.osup_det, rs(157100, 7980, 189, 189)},
        {"3.1(b)", r.osup_zero, rs(10000, 1800, 0, 0)},
        {"3.1(c)", r.osup_nil_exmp, rs(500, 0, 0, 0)},
        {"3.1(d)", r.isup_rev, rs(2000, 0, 50, 50)},
        {"3.1(e)", r.osup_nongst, rs(50, 0, 0, 0)},
        {"ITC ISRC", r.itc_isrc, rs(0, 0, 50, 50)},
        {"ITC OTH", r.itc_oth, rs(0, 1800, 60, 60)},
        {"ITC net", r.itc_net, rs(0, 1800, 110, 110)},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.name;

    ASSERT_EQ(r.unregistered.size(), 2u);
    EXPECT_EQ(r.unregistered[0].pos, "24");
    EXPECT_EQ(r.unregistered[0].taxable, to_paise(4000));
    EXPECT_EQ(r.unregistered[0].igst, to_paise(480));
    EXPECT_EQ(r.unregistered[1].pos, "29");
    EXPECT_EQ(r.unregistered[1].taxable, to_paise(150000));
    EXPECT_EQ(r.unregistered[1].igst, to_paise(7500));

    EXPECT_TRUE(std::any_of(r.warnings.begin(), r.warnings.end(), [](const Gstr1Warning& w) {
        return w.number == "P-4" && w.message.find("not claimed") != std::string::npos;
    }));
}

TEST(Gstr3b, PurchaseRegisterBySupplierAndRate) {
    const Gstr3bReport r = build_gstr3b(august(), "2025-08-01", "2025-08-31");
    struct Row {
        std::string gstin;
        bool reverse_charge;
        double rate;
        int bills;
        TaxSplit amounts;
    };
    const Row want[] = {
        {"", false, 18, 1, rs(100, 0, 9, 9)},
        {test::buyer_maharashtra(), false, 12, 1, rs(1000, 0, 60, 60)},
        {test::buyer_maharashtra(), true, 5, 1, rs(2000, 0, 50, 50)},
        {test::kBuyerKarnataka, false, 18, 1, rs(10000, 1800, 0, 0)},
    };
    ASSERT_EQ(r.purchases.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const PurchaseRow& got = r.purchases[i];
        EXPECT_EQ(got.gstin, want[i].gstin) << i;
        EXPECT_EQ(got.reverse_charge, want[i].reverse_charge) << i;
        EXPECT_EQ(got.rate, want[i].rate) << i;
        EXPECT_EQ(got.bills, want[i].bills) << i;
        EXPECT_EQ(got.amounts, want[i].amounts) << i;
    }
    // The register totals the tax of every bill, the one without GSTIN too.
    const std::vector<Table> tables = gstr3b_tables(r);
    const auto purchases = std::find_if(tables.begin(), tables.end(), [](const Table& t) { return t.id == "purchases"; });
    ASSERT_NE(purchases, tables.end());
    EXPECT_EQ(std::get<double>(purchases->footer.back()), 1800 + 120 + 100 + 18);
}

TEST(Gstr3b, PortalFileFieldByField) {
    const Gstr3bReport r = build_gstr3b(august(), "2025-08-01", "2025-08-31");
    const Json j = Json::parse(gstr3b_portal_json(r, "082025"));
    EXPECT_EQ(j, Json::parse(R"({
      "gstin": "27AAPFU0939F1ZV",
      "ret_period": "082025",
      "sup_details": {
        "osup_det": {"txval": 157100, "iamt": 7980, "camt": 189, "samt": 189, "csamt": 0},
        "osup_zero": {"txval": 10000, "iamt": 1800, "csamt": 0},
        "osup_nil_exmp": {"txval": 500},
        "isup_rev": {"txval": 2000, "iamt": 0, "camt": 50, "samt": 50, "csamt": 0},
        "osup_nongst": {"txval": 50}
      },
      "inter_sup": {
        "unreg_details": [{"pos": "24", "txval": 4000, "iamt": 480}, {"pos": "29", "txval": 150000, "iamt": 7500}],
        "comp_details": [],
        "uin_details": []
      },
      "itc_elg": {
        "itc_avl": [
          {"ty": "IMPG", "iamt": 0, "csamt": 0},
          {"ty": "IMPS", "iamt": 0, "csamt": 0},
          {"ty": "ISRC", "iamt": 0, "camt": 50, "samt": 50, "csamt": 0},
          {"ty": "ISD", "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
          {"ty": "OTH", "iamt": 1800, "camt": 60, "samt": 60, "csamt": 0}
        ],
        "itc_rev": [
          {"ty": "RUL", "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
          {"ty": "OTH", "iamt": 0, "camt": 0, "samt": 0, "csamt": 0}
        ],
        "itc_net": {"iamt": 1800, "camt": 110, "samt": 110, "csamt": 0},
        "itc_inelg": [
          {"ty": "RUL", "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
          {"ty": "OTH", "iamt": 0, "camt": 0, "samt": 0, "csamt": 0}
        ]
      }
    })"));
}

// Stored purchases keep their stored figures, and the warnings name those
// whose heads disagree with the supplier's state against the place of
// supply (as bills entered with the supplier's state as the place of supply
// were once taxed). Amounts are set here, not computed.
TEST(Gstr3b, StoredPurchasesThatDisagreeWithTheRule) {
    using test::DocSpec;
    const std::string gj = "24AAACG1234A1ZK", ka = test::kBuyerKarnataka, mh = test::buyer_maharashtra();
    const char* kGJ = test::kGJ;
    // document_of stores IGST for a place of supply outside Maharashtra, else CGST and SGST.
    const std::vector<DocSpec> specs = {
        {"purchase_invoice", "W-1", "2025-08-02", ka, kKA, {{"8471", "Nos", 1, 18, 1000}}},  // IGST; rule: 29 in 29
        {"purchase_invoice", "W-2", "2025-08-03", gj, kMH, {{"8471", "Nos", 1, 18, 2000}}},  // CGST; rule: 24 to 27
        {"purchase_invoice", "W-3", "2025-08-04", mh, kMH, {{"8471", "Nos", 1, 18, 3000}}},  // agrees
        {"purchase_invoice", "W-4", "2025-08-05", gj, kGJ, {{"8471", "Nos", 1, 18, 4000}}},  // IGST, entered as charged
        {"purchase_invoice", "W-5", "2025-08-06", ka, kKA, {{"0401", "kg", 1, 0, 500}}},     // no tax: nothing to say
        {"purchase_invoice", "W-6", "2025-08-07", ka, kKA, {{"8471", "Nos", 1, 18, 600}}, "Draft"},
        {"purchase_invoice", "W-7", "2025-08-08", "", kKA, {{"8471", "Nos", 1, 18, 700}}},  // IGST; rule: unknown
    };
    AppData data = test::fixture_store();
    data.documents.clear();
    int n = 0;
    for (const DocSpec& spec : specs) data.documents.push_back(test::document_of(spec, ++n));
    data.documents[3].tax_type_override = "inter";
    const AppData before = data;

    const Gstr3bReport r = build_gstr3b(data, "2025-08-01", "2025-08-31");
    std::vector<std::pair<std::string, std::string>> warned;
    for (const Gstr1Warning& w : r.warnings) warned.emplace_back(w.number, w.message);
    EXPECT_EQ(warned,
              (std::vector<std::pair<std::string, std::string>>{
                  {"W-1",
                   "purchase bill taxed as IGST, but the supplier's state (29) and the place of supply (29) make it a "
                   "supply within the state (CGST/SGST); filed as stored: correct the place of supply, or enter the "
                   "tax type as the supplier charged it, and save it again"},
                  {"W-2",
                   "purchase bill taxed as CGST/SGST, but the supplier's state (24) and the place of supply (27) make "
                   "it inter-state (IGST); filed as stored: correct the place of supply, or enter the tax type as the "
                   "supplier charged it, and save it again"},
                  {"W-7",
                   "purchase bill taxed as IGST, but the supplier's state (unknown) and the place of supply (29) make "
                   "it a supply within the state (CGST/SGST); filed as stored: correct the place of supply, or enter "
                   "the tax type as the supplier charged it, and save it again"},
                  {"W-7", "purchase bill without the supplier's GSTIN: its tax is not claimed as input tax"},
              }));

    // Filed as stored: W-1 and W-4 as IGST, W-2 and W-3 as CGST and SGST; nothing changed.
    EXPECT_EQ(r.itc_oth, rs(0, 180 + 720, 180 + 270, 180 + 270));
    EXPECT_TRUE(records_equal(data, before));
}

// A bill kept with the supplier's own figures: the returns take them, the
// difference from the computed heads carried by the rate with the most of
// that head, so that the register adds up to table 4.
TEST(Gstr3b, BilledFiguresOfAPurchase) {
    AppData data = test::store_with({
        {"purchase_invoice", "B-1", "2025-08-02", test::buyer_maharashtra(), kMH, {{1, 1000.1, 18}, {1, 500.3, 5}}},
    });
    Document& bill = data.documents[0];
    // Computed: CGST = SGST 90.01 + 12.51 = 102.52. Billed: CGST 102.00, SGST 103.00.
    ASSERT_EQ(bill.total_cgst, 102.52);
    bill.billed_tax = true;
    bill.billed_cgst = 102;
    bill.billed_sgst = 103;
    calculate(bill, data.profile);
    EXPECT_EQ(bill.total_cgst, 102.52);  // the computed figures stay beside the billed ones
    EXPECT_EQ(bill.grand_total, 1705);   // 1,500.40 + 205.00

    const Gstr3bReport r = build_gstr3b(data, "2025-08-01", "2025-08-31");
    EXPECT_EQ(r.itc_oth, rs(0, 0, 102, 103));
    ASSERT_EQ(r.purchases.size(), 2u);
    EXPECT_EQ(r.purchases[0].rate, 5);
    EXPECT_EQ(r.purchases[0].amounts, rs(500.3, 0, 12.51, 12.51));
    EXPECT_EQ(r.purchases[1].rate, 18);
    EXPECT_EQ(r.purchases[1].amounts, rs(1000.1, 0, 89.49, 90.49));

    // Without the switch the computed figures are filed.
    bill.billed_tax = false;
    calculate(bill, data.profile);
    EXPECT_EQ(build_gstr3b(data, "2025-08-01", "2025-08-31").itc_oth, rs(0, 0, 102.52, 102.52));
}

}  // namespace
}  // namespace cq
