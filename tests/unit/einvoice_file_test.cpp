#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "reports/einvoice_file.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

std::string gstin(const std::string& first14) { return first14 + gstin_check_character(first14); }

const std::string kCompany = gstin("29AAPFU0939F1Z");
const std::string kBuyer = gstin("27AABCB1234C1Z");
const std::string kSez = gstin("33AABCS4321K1Z");
constexpr const char* kToday = "2026-08-20";

struct Line {
    std::string description, hsn, uom;
    double qty, price, rate, discount = 0;
};

AppData store() {
    AppData d = new_store();
    d.profile.company_name = "Asha Traders";
    d.profile.gstin = kCompany;
    d.profile.state_code = "29";
    d.profile.business_address = "12 MG Road\nShanthala Nagar";
    d.profile.city = "Bengaluru";
    d.profile.pin_code = "560001";
    d.profile.einvoice_applies = true;
    d.profile.einvoice_30_day_limit = true;
    d.active_company_id = d.profile.id;
    d.companies = {d.profile};
    for (const auto& [id, name, city, pin] : {std::tuple{"cust-1", "Bharat Stores", "Mumbai", "400001"},
                                              {"cust-2", "Sagar SEZ Unit", "Chennai", "600045"},
                                              {"cust-3", "Oceanic GmbH", "Hamburg", ""}}) {
        Party p = record_defaults<Party>();
        p.id = id;
        p.name = name;
        p.city = city;
        p.pin_code = pin;
        d.customers.push_back(p);
    }
    d.documents.reserve(8);  // add() answers references into the list
    return d;
}

Document& add(AppData& d, const std::string& id, const std::string& type, const std::string& number,
              const std::string& customer, const std::vector<Line>& lines) {
    Document doc = record_defaults<Document>();
    doc.id = id;
    doc.doc_type = type;
    doc.invoice_number = number;
    doc.date = "2026-08-18";
    doc.company_id = d.profile.id;
    doc.status = "Issued";
    doc.customer_id = customer;
    doc.customer_name = "Bharat Stores";
    doc.customer_gstin = kBuyer;
    doc.customer_address = "4 Marine Lines\nFort";
    doc.customer_state_code = "27";
    doc.place_of_supply = "Maharashtra ( 27 )";
    int n = 0;
    for (const Line& l : lines) {
        DocumentItem it = record_defaults<DocumentItem>();
        it.id = "item-" + std::to_string(++n);
        it.description = l.description;
        it.hsn_sac = l.hsn;
        it.uom = l.uom;
        it.qty = l.qty;
        it.price = l.price;
        it.discount = l.discount;
        it.discount_type = "flat";
        it.tax_rate = l.rate;
        doc.items.push_back(it);
    }
    calculate(doc, d.profile);
    d.documents.push_back(doc);
    return d.documents.back();
}

void expect_same(const Json& expected, const Json& actual, const std::string& path) {
    if (expected.is_object()) {
        ASSERT_TRUE(actual.is_object()) << path;
        for (const auto& [k, v] : expected.items()) {
            ASSERT_TRUE(actual.contains(k)) << path << "." << k << " missing";
            expect_same(v, actual[k], path + "." + k);
        }
        for (const auto& [k, v] : actual.items()) EXPECT_TRUE(expected.contains(k)) << path << "." << k << " extra";
    } else if (expected.is_array()) {
        ASSERT_TRUE(actual.is_array()) << path;
        ASSERT_EQ(expected.size(), actual.size()) << path;
        for (std::size_t i = 0; i < expected.size(); ++i)
            expect_same(expected[i], actual[i], path + "[" + std::to_string(i) + "]");
    } else {
        EXPECT_EQ(expected, actual) << path;
    }
}

const Json kSeller{
    {"Gstin", kCompany},          {"LglNm", "Asha Traders"}, {"TrdNm", "Asha Traders"}, {"Addr1", "12 MG Road"},
    {"Addr2", "Shanthala Nagar"}, {"Loc", "Bengaluru"},      {"Pin", 560001},           {"Stcd", "29"}};

Json item(int n, const char* desc, const char* hsn, const char* unit, double qty, double price, double gross,
          double discount, double taxable, double rate, double igst, double total) {
    return {{"SlNo", std::to_string(n)},
            {"PrdDesc", desc},
            {"IsServc", std::string(hsn).starts_with("99") ? "Y" : "N"},
            {"HsnCd", hsn},
            {"Qty", qty},
            {"Unit", unit},
            {"UnitPrice", price},
            {"TotAmt", gross},
            {"Discount", discount},
            {"AssAmt", taxable},
            {"GstRt", rate},
            {"IgstAmt", igst},
            {"CgstAmt", 0.0},
            {"SgstAmt", 0.0},
            {"CesRt", 0.0},
            {"CesAmt", 0.0},
            {"CesNonAdvlAmt", 0.0},
            {"TotItemVal", total}};
}

TEST(EinvoiceFile, B2bSezExportAndACreditNoteInTheSchemasFields) {
    AppData d = store();
    // B2B, inter-state, a discounted line and a service line.
    add(d, "doc-1", "sale_invoice", "INV/26-27/0001", "cust-1",
        {{"Steel rods", "721420", "kg", 100, 120, 18, 200}, {"Installation", "998719", "", 1, 5000, 18}});
    // To an SEZ unit under a letter of undertaking.
    Document& sez =
        add(d, "doc-2", "sale_invoice", "INV/26-27/0002", "cust-2", {{"Pumps", "841370", "Nos", 2, 30000, 18}});
    sez.customer_name = "Sagar SEZ Unit";
    sez.customer_gstin = kSez;
    sez.customer_state_code = "33";
    sez.place_of_supply = "Tamil Nadu ( 33 )";
    sez.customer_address = "MEPZ, GST Road";
    sez.customer_kind = "sez";
    sez.export_type = "WOPAY";
    calculate(sez, d.profile);
    // An export with IGST paid.
    Document& exp =
        add(d, "doc-3", "sale_invoice", "INV/26-27/0003", "cust-3", {{"Pumps", "841370", "Nos", 1, 40000, 18}});
    exp.customer_name = "Oceanic GmbH";
    exp.customer_gstin = "";
    exp.customer_state_code = "";
    exp.customer_address = "Hafenstrasse 1, Hamburg";
    exp.place_of_supply = "Other Countries ( 96 )";
    exp.export_type = "WPAY";
    exp.shipping_bill_no = "7654321";
    exp.shipping_bill_date = "2026-08-19";
    exp.port_code = "inmaa1";
    calculate(exp, d.profile);
    // A credit note on the first invoice.
    Document& note =
        add(d, "doc-4", "credit_note", "CN-2026-1", "cust-1", {{"Steel rods", "721420", "kg", 10, 120, 18}});
    note.ref_doc_no = "INV/26-27/0001";
    note.ref_doc_date = "2026-08-18";

    const EwayBillFile file = build_einvoice_file(d, {"doc-1", "doc-2", "doc-3", "doc-4"}, kToday);
    ASSERT_TRUE(file.rejected.empty()) << file.rejected.front().number << ": "
                                       << file.rejected.front().problems.front();
    const Json all = Json::parse(file.json);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(file.file_name, "EINV_" + kCompany + "_2026-08-20.json");

    const Json buyer{{"Gstin", kBuyer},
                     {"LglNm", "Bharat Stores"},
                     {"TrdNm", "Bharat Stores"},
                     {"Pos", "27"},
                     {"Addr1", "4 Marine Lines"},
                     {"Addr2", "Fort"},
                     {"Loc", "Mumbai"},
                     {"Pin", 400001},
                     {"Stcd", "27"}};
    // 100 x 120 = 12000 less 200 = 11800, IGST 2124; the service 5000, IGST 900.
    const Json b2b{
        {"Version", "1.1"},
        {"TranDtls",
         {{"TaxSch", "GST"}, {"SupTyp", "B2B"}, {"RegRev", "N"}, {"EcmGstin", nullptr}, {"IgstOnIntra", "N"}}},
        {"DocDtls", {{"Typ", "INV"}, {"No", "INV/26-27/0001"}, {"Dt", "18/08/2026"}}},
        {"SellerDtls", kSeller},
        {"BuyerDtls", buyer},
        {"ItemList", Json::array({item(1, "Steel rods", "721420", "KGS", 100, 120, 12000, 200, 11800, 18, 2124, 13924),
                                  item(2, "Installation", "998719", "NA", 1, 5000, 5000, 0, 5000, 18, 900, 5900)})},
        {"ValDtls",
         {{"AssVal", 16800.0},
          {"CgstVal", 0.0},
          {"SgstVal", 0.0},
          {"IgstVal", 3024.0},
          {"CesVal", 0.0},
          {"Discount", 0.0},
          {"OthChrg", 0.0},
          {"RndOffAmt", 0.0},
          {"TotInvVal", 19824.0}}}};
    expect_same(b2b, all[0], "b2b");

    // SEZ without payment: rate kept, no tax.
    const Json& s = all[1];
    EXPECT_EQ(s["TranDtls"]["SupTyp"], "SEZWOP");
    EXPECT_EQ(s["BuyerDtls"]["Gstin"], kSez);
    EXPECT_EQ(s["BuyerDtls"]["Pos"], "33");
    EXPECT_EQ(s["BuyerDtls"]["Pin"], 600045);
    expect_same(item(1, "Pumps", "841370", "NOS", 2, 30000, 60000, 0, 60000, 18, 0, 60000), s["ItemList"][0],
                "sez item");
    EXPECT_EQ(s["ValDtls"]["TotInvVal"], 60000.0);

    // Export with payment: URP, 96, 999999 and the shipping bill.
    const Json& x = all[2];
    EXPECT_EQ(x["TranDtls"]["SupTyp"], "EXPWP");
    expect_same(Json{{"Gstin", "URP"},
                     {"LglNm", "Oceanic GmbH"},
                     {"TrdNm", "Oceanic GmbH"},
                     {"Pos", "96"},
                     {"Addr1", "Hafenstrasse 1, Hamburg"},
                     {"Loc", "Hamburg"},
                     {"Pin", 999999},
                     {"Stcd", "96"}},
                x["BuyerDtls"], "export buyer");
    expect_same(Json{{"ShipBNo", "7654321"}, {"ShipBDt", "19/08/2026"}, {"Port", "INMAA1"}, {"RefClm", "Y"}},
                x["ExpDtls"], "export details");
    EXPECT_EQ(x["ItemList"][0]["IgstAmt"], 7200.0);

    // The credit note names its invoice.
    const Json& n = all[3];
    EXPECT_EQ(n["DocDtls"]["Typ"], "CRN");
    EXPECT_EQ(n["DocDtls"]["No"], "CN-2026-1");
    expect_same(Json{{"PrecDocDtls", Json::array({{{"InvNo", "INV/26-27/0001"}, {"InvDt", "18/08/2026"}}})}},
                n["RefDtls"], "note reference");
    EXPECT_EQ(n["ValDtls"]["TotInvVal"], 1416.0);
}

TEST(EinvoiceFile, EachPublishedValidationNamesItsDocument) {
    const struct {
        const char* name;
        void (*spoil)(Document&, AppData&);
        const char* problem;
    } cases[] = {
        {"lower case number", [](Document& x, AppData&) { x.invoice_number = "inv-1"; }, "upper case"},
        {"number starting with 0", [](Document& x, AppData&) { x.invoice_number = "0INV1"; }, "not starting with 0"},
        {"number starting with /", [](Document& x, AppData&) { x.invoice_number = "/INV1"; }, "not starting with 0"},
        {"number of 17", [](Document& x, AppData&) { x.invoice_number = "INV-2026-00000001"; }, "1 to 16"},
        {"taxable not gross less discount", [](Document& x, AppData&) { x.items[0].taxable_value += 5; },
         "Line 1: taxable value"},
        {"tax not rate times value", [](Document& x, AppData&) { x.items[0].igst_amount += 3; }, "Line 1: tax "},
        {"line total", [](Document& x, AppData&) { x.items[0].total += 2; }, "Line 1: total "},
        {"invoice value", [](Document& x, AppData&) { x.grand_total += 4; }, "invoice value"},
        {"round-off beyond 99.99",
         [](Document& x, AppData&) {
             x.round_off = 120;
             x.grand_total += 120;
         },
         "-99.99 to 99.99"},
        {"HSN of 4 digits", [](Document& x, AppData&) { x.items[0].hsn_sac = "7214"; }, "6 or 8 digits"},
        {"buyer PIN", [](Document&, AppData& d) { d.customers[1].pin_code = "4000"; }, "Buyer PIN code"},
        {"buyer's town", [](Document&, AppData& d) { d.customers[1].city = "MU"; }, "buyer's town"},
        {"buyer GSTIN", [](Document& x, AppData&) { x.customer_gstin = "27AABCB1234C1ZZ"; }, "not a valid GSTIN"},
        {"a quote in the description", [](Document& x, AppData&) { x.items[0].description = "Rods 12\" long"; },
         "holds \" or \\"},
        {"a backslash in the name", [](Document& x, AppData&) { x.customer_name = "A\\B Traders"; }, "holds \" or \\"},
        {"older than 30 days", [](Document& x, AppData&) { x.date = "2026-07-20"; }, "more than 30 days"},
        {"a B2C invoice", [](Document& x, AppData&) { x.customer_gstin = ""; }, "Not a document to report"},
        {"a draft", [](Document& x, AppData&) { x.status = "Draft"; }, "Only an issued document"},
        {"a quotation", [](Document& x, AppData&) { x.doc_type = "quotation"; }, "Not a document to report"},
        {"already has an IRN",
         [](Document& x, AppData&) {
             x.einvoice.irn = std::string(64, 'a');
             x.einvoice.status = "active";
         },
         "already has IRN"},
        {"ship-to PIN", [](Document& x, AppData&) { x.ship_to = {"Site", "", "Survey 44", "Pune", "41100", "27"}; },
         "Ship-to PIN code"},
    };
    for (const auto& c : cases) {
        AppData d = store();
        add(d, "doc-ok", "sale_invoice", "INV-9", "cust-1", {{"Steel rods", "721420", "kg", 100, 120, 18}});
        Document& bad =
            add(d, "doc-bad", "sale_invoice", "INV-10", "cust-1", {{"Steel rods", "721420", "kg", 100, 120, 18}});
        d.customers.push_back(d.customers[0]);
        d.customers.back().id = "cust-9";
        std::swap(d.customers[1], d.customers.back());  // the bad document's buyer at [1]
        bad.customer_id = "cust-9";
        c.spoil(bad, d);
        const EwayBillFile file = build_einvoice_file(d, {"doc-ok", "doc-bad"}, kToday);
        ASSERT_EQ(file.rejected.size(), 1u) << c.name;
        EXPECT_EQ(file.rejected[0].doc_id, "doc-bad") << c.name;
        std::string all;
        for (const std::string& p : file.rejected[0].problems) all += p + "\n";
        EXPECT_NE(all.find(c.problem), std::string::npos) << c.name << ": " << all;
        EXPECT_TRUE(file.json.empty()) << c.name;
        EXPECT_TRUE(build_einvoice_file(d, {"doc-ok"}, kToday).rejected.empty()) << c.name;
    }
    // Under no 30-day limit, an old document may still be reported.
    AppData d = store();
    d.profile.einvoice_30_day_limit = false;
    d.companies = {d.profile};
    add(d, "doc-old", "sale_invoice", "INV-1", "cust-1", {{"Steel rods", "721420", "kg", 1, 120, 18}}).date =
        "2026-05-01";
    EXPECT_TRUE(build_einvoice_file(d, {"doc-old"}, kToday).rejected.empty());
    // A company without e-invoicing writes no file.
    d.profile.einvoice_applies = false;
    d.companies = {d.profile};
    EXPECT_FALSE(build_einvoice_file(d, {"doc-old"}, kToday).rejected.empty());
}

TEST(EinvoiceRules, WhatAnIrnFixesAndTheCancelWindow) {
    AppData d = store();
    Document stored = add(d, "doc-1", "sale_invoice", "INV-1", "cust-1", {{"Steel rods", "721420", "kg", 1, 120, 18}});
    EXPECT_FALSE(irn_edit_problem(stored, stored)) << "no IRN yet";
    stored.einvoice.irn = std::string(64, 'b');
    stored.einvoice.status = "active";
    const struct {
        const char* name;
        void (*edit)(Document&);
        bool refused;
    } cases[] = {
        {"notes", [](Document& x) { x.notes = "Deliver at noon"; }, false},
        {"terms", [](Document& x) { x.terms_conditions = "30 days"; }, false},
        {"vehicle", [](Document& x) { x.vehicle_no = "KA01AB1234"; }, false},
        {"quantity", [](Document& x) { x.items[0].qty = 2; }, true},
        {"price", [](Document& x) { x.items[0].price = 130; }, true},
        {"a line more", [](Document& x) { x.items.push_back(x.items[0]); }, true},
        {"number", [](Document& x) { x.invoice_number = "INV-2"; }, true},
        {"date", [](Document& x) { x.date = "2026-08-19"; }, true},
        {"buyer GSTIN", [](Document& x) { x.customer_gstin = ""; }, true},
        {"place of supply", [](Document& x) { x.place_of_supply = "Goa ( 30 )"; }, true},
        {"cancelled in the books", [](Document& x) { x.status = "Cancelled"; }, true},
    };
    for (const auto& c : cases) {
        Document edited = stored;
        c.edit(edited);
        EXPECT_EQ(irn_edit_problem(stored, edited).has_value(), c.refused) << c.name;
    }
    Document cancelled = stored;
    cancelled.einvoice.status = "cancelled";
    Document edited = cancelled;
    edited.items[0].qty = 5;
    EXPECT_FALSE(irn_edit_problem(cancelled, edited)) << "a cancelled IRN fixes nothing";

    EXPECT_TRUE(within_cancel_window("2026-08-18 10:00:00", "2026-08-18 10:00"));
    EXPECT_TRUE(within_cancel_window("2026-08-18 10:00:00", "2026-08-19 10:00"));
    EXPECT_FALSE(within_cancel_window("2026-08-18 10:00:00", "2026-08-19 10:01"));
    EXPECT_FALSE(within_cancel_window("2026-08-18 10:00:00", "2026-08-18 09:59"));
    EXPECT_FALSE(within_cancel_window("", "2026-08-18 10:00"));
    for (const char* date : {"2026-08-18 10:00:00", "2026-08-18 10:00"}) EXPECT_TRUE(is_ack_date(date)) << date;
    for (const char* date :
         {"", "2026-08-18", "18/08/2026 10:00:00", "2026-08-18 24:00:00", "2026-02-30 10:00:00", "2026-08-18T10:00:00"})
        EXPECT_FALSE(is_ack_date(date)) << date;
}

}  // namespace
}  // namespace cq
