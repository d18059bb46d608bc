// Supplies to SEZ units and developers, deemed exports and compensation cess
// in both returns, on a September 2025 worked out by hand. The company is in
// Maharashtra (27); every figure is as the tax engine computes the document.
//
//   Z-1  to an SEZ unit in Maharashtra, with IGST, 10,000 at 18 %:  IGST 1,800 (inter-state in our own state)
//   Z-2  to an SEZ developer in Karnataka, under LUT, 5,000 at 12 %: no tax
//   ZC-1 credit note on Z-1, 1,000 at 18 %:                          IGST -180
//   D-1  deemed export to a Maharashtra buyer, 2,000 at 18 %:         CGST 180, SGST 180
//   C-1  an aerated drink to a Maharashtra buyer, 3,000 at 28 % with 12 % cess:
//        CGST 420, SGST 420, cess 360 (grand total 4,200)
//   C-2  2.5 tonnes of coal to an unregistered buyer at 3,000, 5 % and 400 a tonne:
//        CGST 187.50, SGST 187.50, cess 1,000 (grand total 8,875)
//   C-3  the drink exported with IGST: IGST 840, cess 360
//   P-1  the drink bought from a Gujarat supplier into Maharashtra: IGST 840, cess 360
//
//   3.1(a): D-1 + C-1 + C-2 = 12,500; CGST = SGST 180 + 420 + 187.50 = 787.50; cess 1,360
//   3.1(b): Z-1 + Z-2 - ZC-1 + C-3 = 17,000; IGST 1,800 - 180 + 840 = 2,460; cess 360
//   4 (A)(5): IGST 840, cess 360
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "reports/gstr1_portal.hpp"
#include "reports/gstr3b.hpp"
#include "reports/report_tables.hpp"
#include "unit/computed_store.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;

std::string gstin_of(std::string first14) { return first14 + gstin_check_character(first14); }
const std::string kSezMaharashtra = gstin_of("27AAACS5678B1Z"), kSezKarnataka = gstin_of("29AAACS5678B1Z");
const std::string kGujaratSupplier = gstin_of("24AAACG1234A1Z");
const char* kMH = "Maharashtra ( 27 )";
const char* kKA = "Karnataka ( 29 )";

AppData september() {
    const std::string mh = test::buyer_maharashtra();
    const test::Line drink{1, 3000, 28, "2202", "", "Aerated drink", 12};
    const test::Line coal{2.5, 3000, 5, "2701", "", "Coal", 0, 400};
    return test::store_with({
        {"sale_invoice",
         "Z-1",
         "2025-09-05",
         kSezMaharashtra,
         kMH,
         {{1, 10000, 18}},
         "WPAY",
         "",
         "",
         false,
         "Issued",
         "sez"},
        {"sale_invoice",
         "Z-2",
         "2025-09-06",
         kSezKarnataka,
         kKA,
         {{1, 5000, 12}},
         "WOPAY",
         "",
         "",
         false,
         "Issued",
         "sez"},
        {"credit_note",
         "ZC-1",
         "2025-09-07",
         kSezMaharashtra,
         kMH,
         {{1, 1000, 18}},
         "WPAY",
         "Z-1",
         "2025-09-05",
         false,
         "Issued",
         "sez"},
        {"sale_invoice", "D-1", "2025-09-08", mh, kMH, {{1, 2000, 18}}, "", "", "", false, "Issued", "deemed_export"},
        {"sale_invoice", "C-1", "2025-09-09", mh, kMH, {drink}},
        {"sale_invoice", "C-2", "2025-09-10", "", kMH, {coal}},
        {"sale_invoice", "C-3", "2025-09-11", "", "Other Countries ( 96 )", {drink}, "WPAY"},
        {"purchase_invoice", "P-1", "2025-09-12", kGujaratSupplier, kMH, {drink}},
    });
}

TaxSplit rs(double taxable, double igst, double cgst, double sgst, double cess) {
    return {to_paise(taxable), to_paise(igst), to_paise(cgst), to_paise(sgst), to_paise(cess)};
}

const Json& invoice(const Json& file, const char* section, const char* list, const std::string& number) {
    for (const Json& group : file.at(section))
        for (const Json& entry : group.at(list))
            if (entry.at(list == std::string("nt") ? "nt_num" : "inum") == number) return entry;
    ADD_FAILURE() << "no " << number << " in " << section;
    static const Json none = Json::object();
    return none;
}

TEST(ZeroRatedAndCess, DocumentsAsComputed) {
    const AppData data = september();
    struct Case {
        const char* number;
        double igst, cgst, cess, grand;
    };
    const Case cases[] = {
        {"Z-1", 1800, 0, 0, 11800}, {"Z-2", 0, 0, 0, 5000},        {"D-1", 0, 180, 0, 2360},
        {"C-1", 0, 420, 360, 4200}, {"C-2", 0, 187.5, 1000, 8875}, {"C-3", 840, 0, 360, 4200},
        {"P-1", 840, 0, 360, 4200},
    };
    for (const Case& c : cases) {
        const auto d = std::find_if(data.documents.begin(), data.documents.end(),
                                    [&](const Document& doc) { return doc.invoice_number == c.number; });
        ASSERT_NE(d, data.documents.end()) << c.number;
        EXPECT_EQ(d->total_igst, c.igst) << c.number;
        EXPECT_EQ(d->total_cgst, c.cgst) << c.number;
        EXPECT_EQ(d->total_sgst, c.cgst) << c.number;
        EXPECT_EQ(d->total_cess, c.cess) << c.number;
        EXPECT_EQ(d->grand_total, c.grand) << c.number;
    }
}

// Table 6B in the portal's file: B2B entries of invoice type SEWP or SEWOP,
// inter-state (IGST) wherever the SEZ is; deemed exports of type DE.
TEST(ZeroRatedAndCess, Gstr1B2bInvoiceTypes) {
    const Gstr1Report r = build_gstr1(september(), "2025-09-01", "2025-09-30");
    const Json j = Json::parse(gstr1_portal_json(r, "092025"));
    EXPECT_EQ(invoice(j, "b2b", "inv", "Z-1"), Json::parse(R"({"inum":"Z-1","idt":"05-09-2025","val":11800,"pos":"27",
        "rchrg":"N","inv_typ":"SEWP","itms":[{"num":1,"itm_det":{"rt":18,"txval":10000,"iamt":1800,"csamt":0}}]})"));
    EXPECT_EQ(invoice(j, "b2b", "inv", "Z-2"), Json::parse(R"({"inum":"Z-2","idt":"06-09-2025","val":5000,"pos":"29",
        "rchrg":"N","inv_typ":"SEWOP","itms":[{"num":1,"itm_det":{"rt":12,"txval":5000,"iamt":0,"csamt":0}}]})"));
    EXPECT_EQ(invoice(j, "b2b", "inv", "D-1"), Json::parse(R"({"inum":"D-1","idt":"08-09-2025","val":2360,"pos":"27",
        "rchrg":"N","inv_typ":"DE","itms":[{"num":1,"itm_det":{"rt":18,"txval":2000,"camt":180,"samt":180,
        "csamt":0}}]})"));
    EXPECT_EQ(invoice(j, "b2b", "inv", "C-1")["inv_typ"], "R");
    EXPECT_EQ(invoice(j, "cdnr", "nt", "ZC-1"), Json::parse(R"({"ntty":"C","nt_num":"ZC-1","nt_dt":"07-09-2025",
        "val":1180,"pos":"27","rchrg":"N","inv_typ":"SEWP",
        "itms":[{"num":1,"itm_det":{"rt":18,"txval":1000,"iamt":180,"csamt":0}}]})"));
    for (const Gstr1Warning& w : r.warnings) ADD_FAILURE() << w.number << ": " << w.message;

    // The screen's B2B table names the invoice types as the portal's tool does.
    const std::vector<Table> tables = gstr1_tables(r);
    const Table& b2b = tables.front();
    ASSERT_EQ(b2b.id, "b2b");
    const auto type_column = std::find_if(b2b.columns.begin(), b2b.columns.end(),
                                          [](const Column& c) { return c.heading == "Invoice Type"; }) -
                             b2b.columns.begin();
    std::map<std::string, std::string> types;
    for (const auto& row : b2b.rows) types[std::get<std::string>(row[2])] = std::get<std::string>(row[type_column]);
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"C-1", "Regular"},
                                                         {"D-1", "Deemed Exp"},
                                                         {"Z-1", "SEZ supplies with payment"},
                                                         {"Z-2", "SEZ supplies without payment"}}));
}

// Cess is filed as csamt in every table that has it: B2B, B2CS, exports and
// both HSN summaries.
TEST(ZeroRatedAndCess, Gstr1CessAmounts) {
    const Gstr1Report r = build_gstr1(september(), "2025-09-01", "2025-09-30");
    const Json j = Json::parse(gstr1_portal_json(r, "092025"));
    EXPECT_EQ(invoice(j, "b2b", "inv", "C-1")["itms"], Json::parse(R"([
        {"num":1,"itm_det":{"rt":28,"txval":3000,"camt":420,"samt":420,"csamt":360}}])"));
    EXPECT_EQ(j["b2cs"], Json::parse(R"([
        {"sply_ty":"INTRA","rt":5,"typ":"OE","pos":"27","txval":7500,"camt":187.5,"samt":187.5,"csamt":1000}])"));
    EXPECT_EQ(j["exp"][0]["inv"][0]["itms"], Json::parse(R"([{"txval":3000,"rt":28,"iamt":840,"csamt":360}])"));

    auto hsn_row = [&](const char* list, const char* code) {
        for (const Json& row : j["hsn"][list])
            if (row["hsn_sc"] == code) return row;
        ADD_FAILURE() << "no " << code << " in " << list;
        return Json::object();
    };
    EXPECT_EQ(hsn_row("hsn_b2b", "2202"), Json::parse(R"({"num":1,"hsn_sc":"2202","desc":"Aerated drink","uqc":"NOS",
        "qty":1,"rt":28,"txval":3000,"iamt":0,"camt":420,"samt":420,"csamt":360})"));
    const Json coal = hsn_row("hsn_b2c", "2701");
    EXPECT_EQ(coal["csamt"], 1000);
    EXPECT_EQ(coal["qty"], 2.5);
    EXPECT_EQ(hsn_row("hsn_b2c", "2202")["csamt"], 360);  // the export

    // The totals and the rate-wise summary carry it as well.
    EXPECT_EQ(r.total.amounts.cess, to_paise(360 + 1000 + 360));
    const auto rate28 = std::find_if(r.rates.begin(), r.rates.end(), [](const RateRow& x) { return x.rate == 28; });
    ASSERT_NE(rate28, r.rates.end());
    EXPECT_EQ(rate28->amounts.cess, to_paise(720));
}

TEST(ZeroRatedAndCess, Gstr3bTables) {
    const Gstr3bReport r = build_gstr3b(september(), "2025-09-01", "2025-09-30");
    EXPECT_EQ(r.osup_det, rs(12500, 0, 787.5, 787.5, 1360));
    EXPECT_EQ(r.osup_zero, rs(17000, 2460, 0, 0, 360));
    EXPECT_EQ(r.itc_oth, rs(0, 840, 0, 0, 360));
    EXPECT_EQ(r.itc_net, rs(0, 840, 0, 0, 360));
    EXPECT_TRUE(r.unregistered.empty());  // C-2 is within the state

    const Json j = Json::parse(gstr3b_portal_json(r, "092025"));
    EXPECT_EQ(j["sup_details"]["osup_det"],
              Json::parse(R"({"txval":12500,"iamt":0,"camt":787.5,"samt":787.5,"csamt":1360})"));
    EXPECT_EQ(j["sup_details"]["osup_zero"], Json::parse(R"({"txval":17000,"iamt":2460,"csamt":360})"));
    EXPECT_EQ(j["itc_elg"]["itc_avl"][4], Json::parse(R"({"ty":"OTH","iamt":840,"camt":0,"samt":0,"csamt":360})"));
    EXPECT_EQ(j["itc_elg"]["itc_net"], Json::parse(R"({"iamt":840,"camt":0,"samt":0,"csamt":360})"));

    // An inward supply under reverse charge carries its cess into 3.1(d) and 4(A)(3).
    AppData rcm = test::store_with({{"purchase_invoice",
                                     "R-1",
                                     "2025-09-12",
                                     kGujaratSupplier,
                                     kMH,
                                     {{1, 3000, 28, "2202", "", "Aerated drink", 12}},
                                     "",
                                     "",
                                     "",
                                     true}});
    const Gstr3bReport with_rcm = build_gstr3b(rcm, "2025-09-01", "2025-09-30");
    EXPECT_EQ(with_rcm.isup_rev, rs(3000, 840, 0, 0, 360));
    EXPECT_EQ(with_rcm.itc_isrc, rs(0, 840, 0, 0, 360));
}

}  // namespace
}  // namespace cq
