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
//
// Payment (6.1): (A) the tax of 3.1(a) and (b): IGST 7980 + 1800 = 9780,
// CGST = SGST = 189; IGST credit 1800 pays IGST and is used up, CGST and SGST
// credit 110 each pay their own head: cash IGST 7980, CGST 79, SGST 79.
// (B) the reverse-charge tax of 3.1(d), CGST 50 and SGST 50, in cash.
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
        {"3.1(a)", r.osup_det, rs(157100, 7980, 189, 189)}, {"3.1(b)", r.osup_zero, rs(10000, 1800, 0, 0)},
        {"3.1(c)", r.osup_nil_exmp, rs(500, 0, 0, 0)},      {"3.1(d)", r.isup_rev, rs(2000, 0, 50, 50)},
        {"3.1(e)", r.osup_nongst, rs(50, 0, 0, 0)},         {"ITC ISRC", r.itc_isrc, rs(0, 0, 50, 50)},
        {"ITC OTH", r.itc_oth, rs(0, 1800, 60, 60)},        {"ITC net", r.itc_net, rs(0, 1800, 110, 110)},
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

    const SetOff& pay = r.payment;
    EXPECT_EQ(pay.igst, (HeadPayment{978000, 180000, 0, 0, 0, 798000}));
    EXPECT_EQ(pay.cgst, (HeadPayment{18900, 0, 11000, 0, 0, 7900}));
    EXPECT_EQ(pay.sgst, (HeadPayment{18900, 0, 0, 11000, 0, 7900}));
    EXPECT_EQ(pay.cess, HeadPayment{});
    EXPECT_EQ(pay.credit_left, TaxHeads{});
    EXPECT_EQ(r.reverse_charge_cash, (TaxHeads{0, 5000, 5000, 0}));
    EXPECT_EQ(r.cash(), (TaxHeads{798000, 12900, 12900, 0}));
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
    const auto purchases =
        std::find_if(tables.begin(), tables.end(), [](const Table& t) { return t.id == "purchases"; });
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
      "eco_dtls": {
        "eco_sup": {"txval": 0, "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
        "eco_reg_sup": {"txval": 0}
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
      },
      "inward_sup": {
        "isup_details": [{"ty": "GST", "inter": 0, "intra": 0}, {"ty": "NONGST", "inter": 0, "intra": 0}]
      },
      "intr_ltfee": {
        "intr_details": {"iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
        "ltfee_details": {"camt": 0, "samt": 0}
      }
    })"));
    // The blocks in the order the offline tool writes them.
    std::vector<std::string> keys;
    const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(gstr3b_portal_json(r, "082025"));
    for (const auto& [key, value] : in_order.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"gstin", "ret_period", "sup_details", "inter_sup", "eco_dtls", "itc_elg",
                                              "inward_sup", "intr_ltfee"}));
}

// Table 5, one purchase bill at a time: nil-rated and exempt lines in one
// row, non-GST lines in the other, inter- or intra-state by the supplier's
// state against the bill's place of supply.
TEST(Gstr3b, ExemptInwardSuppliesByTheSuppliersState) {
    const std::string mh = test::buyer_maharashtra(), ka = test::kBuyerKarnataka;
    struct Case {
        const char* name;
        test::Doc bill;
        std::string supplier_state_code;  // set on the bill when not empty
        InterIntra nil_exempt, non_gst;
        bool warned;  // of heads that disagree with the states
        // Stored as bills were taxed before the supplier's state decided: IGST
        // for a place of supply outside our state, whoever the supplier.
        bool stored_by_our_state = false;
    };
    const Case cases[] = {
        {"Karnataka supplier, goods delivered in Maharashtra",
         {"purchase_invoice", "B-1", "2025-08-10", ka, kMH, {{1, 300, 0}, {2, 100, 0, "0402", "exempt"}}},
         "",
         {50000, 0},
         {},
         false},
        {"Maharashtra supplier: within the state; the taxable line stays out",
         {"purchase_invoice", "B-2", "2025-08-10", mh, kMH, {{1, 50, 0, "2710", "non_gst"}, {1, 1000, 18}}},
         "",
         {},
         {0, 5000},
         false},
        {"exempt hotel stay in Gujarat, billed by a Gujarat hotel: within Gujarat",
         {"purchase_invoice", "B-3", "2025-08-10", "24AAACH1234K1ZQ", kGJ, {{1, 900, 0, "996311", "exempt"}}},
         "",
         {0, 90000},
         {},
         false},
        {"place of supply copied from a Karnataka supplier: the states decide, the IGST charged is named",
         {"purchase_invoice", "B-4", "2025-08-10", ka, kKA, {{1, 1000, 18}, {1, 100, 0}}},
         "",
         {0, 10000},
         {},
         true,
         true},
        {"no place of supply: the IGST the bill charges decides",
         {"purchase_invoice", "B-5", "2025-08-10", ka, "", {{1, 1000, 18}, {1, 70, 0, "2710", "non_gst"}}},
         "",
         {},
         {7000, 0},
         false},
        {"unregistered supplier of another state, no place of supply, no tax: its state against ours",
         {"purchase_invoice", "B-6", "2025-08-10", "URP", "", {{1, 40, 0}}},
         "24",
         {4000, 0},
         {},
         false},
        {"unregistered supplier, no state at all: within the state",
         {"purchase_invoice", "B-7", "2025-08-10", "", "", {{1, 40, 0}}},
         "",
         {0, 4000},
         {},
         false},
        {"reverse-charge bill: its nil line counts",
         {"purchase_invoice", "B-8", "2025-08-10", mh, kMH, {{1, 2000, 5}, {1, 25, 0}}, "", "", "", true},
         "",
         {0, 2500},
         {},
         false},
        {"a draft does not count",
         {"purchase_invoice", "B-9", "2025-08-10", ka, kMH, {{1, 300, 0}}, "", "", "", false, "Draft"},
         "",
         {},
         {},
         false},
        {"a cancelled bill does not count",
         {"purchase_invoice", "B-10", "2025-08-10", ka, kMH, {{1, 300, 0}}, "", "", "", false, "Cancelled"},
         "",
         {},
         {},
         false},
        {"a bill of another month does not count",
         {"purchase_invoice", "B-11", "2025-09-01", ka, kMH, {{1, 300, 0}}},
         "",
         {},
         {},
         false},
        {"a purchase order is no supply received",
         {"purchase_order", "PO-1", "2025-08-10", ka, kMH, {{1, 300, 0}}},
         "",
         {},
         {},
         false},
        {"nil-rated sales are outward, not table 5",
         {"sale_invoice", "S-1", "2025-08-10", ka, kKA, {{1, 300, 0}}},
         "",
         {},
         {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppData data = test::store_with({c.bill});
        if (!c.supplier_state_code.empty()) data.documents[0].customer_state_code = c.supplier_state_code;
        if (c.stored_by_our_state) {
            for (DocumentItem& it : data.documents[0].items) {
                it.igst_rate = it.cgst_rate + it.sgst_rate;
                it.igst_amount = round_paise(it.cgst_amount + it.sgst_amount);
                it.cgst_rate = it.sgst_rate = it.cgst_amount = it.sgst_amount = 0;
            }
            ASSERT_EQ(data.documents[0].items[0].igst_amount, 180);
        }
        const Gstr3bReport r = build_gstr3b(data, "2025-08-01", "2025-08-31");
        EXPECT_EQ(r.inward_nil_exempt, c.nil_exempt);
        EXPECT_EQ(r.inward_non_gst, c.non_gst);
        const bool warned = std::any_of(r.warnings.begin(), r.warnings.end(), [&](const Gstr1Warning& w) {
            return w.number == c.bill.number && w.message.find("table 5") != std::string::npos;
        });
        EXPECT_EQ(warned, c.warned);

        const Json j = Json::parse(gstr3b_portal_json(r, "082025"));
        EXPECT_EQ(
            j["inward_sup"]["isup_details"],
            Json::array({{{"ty", "GST"}, {"inter", c.nil_exempt.inter / 100.0}, {"intra", c.nil_exempt.intra / 100.0}},
                         {{"ty", "NONGST"}, {"inter", c.non_gst.inter / 100.0}, {"intra", c.non_gst.intra / 100.0}}}));
    }
}

// Table 5 of several bills adds up, to the paisa, and the screen's table is the return's.
TEST(Gstr3b, ExemptInwardTableSumsItsBills) {
    const std::string ka = test::kBuyerKarnataka;
    const AppData data = test::store_with({
        {"purchase_invoice", "B-1", "2025-08-10", ka, kMH, {{3, 33.33, 0}, {1, 0.01, 0, "0402", "exempt"}}},
        {"purchase_invoice",
         "B-2",
         "2025-08-11",
         ka,
         kMH,
         {{1, 0.2, 0, "2710", "non_gst"}, {1, 0.1, 0, "2710", "non_gst"}}},
        {"purchase_invoice", "B-3", "2025-08-12", test::buyer_maharashtra(), kMH, {{7, 14.29, 0}}},
    });
    const Gstr3bReport r = build_gstr3b(data, "2025-08-01", "2025-08-31");
    EXPECT_EQ(r.inward_nil_exempt, (InterIntra{10000, 10003}));
    EXPECT_EQ(r.inward_non_gst, (InterIntra{30, 0}));
    const std::vector<Table> tables = gstr3b_tables(r);
    const auto t = std::find_if(tables.begin(), tables.end(), [](const Table& x) { return x.id == "5"; });
    ASSERT_NE(t, tables.end());
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_EQ(std::get<double>(t->rows[0][1]), 100.0);
    EXPECT_EQ(std::get<double>(t->rows[0][2]), 100.03);
    EXPECT_EQ(std::get<double>(t->rows[1][1]), 0.3);
    EXPECT_EQ(std::get<double>(t->footer[1]), 100.3);
    EXPECT_EQ(std::get<double>(t->footer[2]), 100.03);
}

// 3.1.1: documents name no e-commerce operator, so both rows are zero, and
// present, in the file and on the screen.
TEST(Gstr3b, ECommerceSuppliesArePresentAndZero) {
    const Gstr3bReport r = build_gstr3b(august(), "2025-08-01", "2025-08-31");
    const Json j = Json::parse(gstr3b_portal_json(r, "082025"));
    EXPECT_EQ(j["eco_dtls"], Json::parse(R"({"eco_sup": {"txval": 0, "iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
                                             "eco_reg_sup": {"txval": 0}})"));
    const std::vector<Table> tables = gstr3b_tables(r);
    std::vector<std::string> ids;
    for (const Table& t : tables) ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"3_1", "3_1_1", "3_2", "4", "5", "5_1", "6_1", "purchases", "warnings"}));
    const Table& eco = tables[1];
    ASSERT_EQ(eco.rows.size(), 2u);
    for (const auto& row : eco.rows)
        for (std::size_t c = 1; c < row.size(); ++c) EXPECT_EQ(std::get<double>(row[c]), 0.0);
}

// 6.1 of a month whose IGST credit pays the CGST and SGST of local sales:
// the return's liability, the set-off in the law's order, the reverse charge
// in cash, the interest and late fee present and zero.
TEST(Gstr3b, PaymentOfTaxFromTheCreditLedger) {
    const std::string mh = test::buyer_maharashtra(), ka = test::kBuyerKarnataka;
    const AppData data = test::store_with({
        // Outward: CGST 900 + SGST 900 within the state, IGST 120 to Karnataka.
        {"sale_invoice", "S-1", "2025-08-01", mh, kMH, {{1, 10000, 18}}},
        {"sale_invoice", "S-2", "2025-08-02", ka, kKA, {{1, 1000, 12}}},
        // Inward: IGST 1800 (OTH) from Karnataka into Maharashtra and, under
        // reverse charge, CGST 25 + SGST 25.
        {"purchase_invoice", "P-1", "2025-08-03", ka, kMH, {{1, 10000, 18}}},
        {"purchase_invoice", "P-2", "2025-08-04", mh, kMH, {{1, 1000, 5}}, "", "", "", true},
    });
    const Gstr3bReport r = build_gstr3b(data, "2025-08-01", "2025-08-31");
    // IGST credit 1800: IGST 120, then CGST where its own credit of 25 falls
    // short (875), then SGST 805 of its 875; the reverse-charge credit of 25
    // a head pays its own head, so SGST leaves 70 in cash.
    EXPECT_EQ(r.payment.igst, (HeadPayment{12000, 12000, 0, 0, 0, 0}));
    EXPECT_EQ(r.payment.cgst, (HeadPayment{90000, 87500, 2500, 0, 0, 0}));
    EXPECT_EQ(r.payment.sgst, (HeadPayment{90000, 80500, 0, 2500, 0, 7000}));
    EXPECT_EQ(r.payment.credit_left, TaxHeads{});
    EXPECT_EQ(r.reverse_charge_cash, (TaxHeads{0, 2500, 2500, 0}));
    EXPECT_EQ(r.cash(), (TaxHeads{0, 2500, 9500, 0}));

    const std::vector<Table> tables = gstr3b_tables(r);
    const auto t = std::find_if(tables.begin(), tables.end(), [](const Table& x) { return x.id == "6_1"; });
    ASSERT_NE(t, tables.end());
    ASSERT_EQ(t->rows.size(), 8u);
    auto figures = [](const std::vector<Cell>& row) {
        std::vector<double> out;
        for (std::size_t c = 1; c < row.size(); ++c) out.push_back(std::get<double>(row[c]));
        return out;
    };
    // Payable, ITC IGST, CGST, SGST, cess, cash, interest, late fee.
    EXPECT_EQ(figures(t->rows[1]), (std::vector<double>{900, 875, 25, 0, 0, 0, 0, 0}));
    EXPECT_EQ(figures(t->rows[2]), (std::vector<double>{900, 805, 0, 25, 0, 70, 0, 0}));
    EXPECT_EQ(figures(t->rows[5]), (std::vector<double>{25, 0, 0, 0, 0, 25, 0, 0}));
    EXPECT_EQ(figures(t->footer), (std::vector<double>{1970, 1800, 25, 25, 0, 120, 0, 0}));

    const Json j = Json::parse(gstr3b_portal_json(r, "082025"));
    EXPECT_EQ(j["intr_ltfee"], Json::parse(R"({"intr_details": {"iamt": 0, "camt": 0, "samt": 0, "csamt": 0},
                                               "ltfee_details": {"camt": 0, "samt": 0}})"));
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
