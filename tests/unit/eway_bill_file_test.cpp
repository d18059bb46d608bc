#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "reports/eway_bill_file.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

std::string gstin(const std::string& first14) { return first14 + gstin_check_character(first14); }

const std::string kCompany = gstin("29AAPFU0939F1Z");
const std::string kBuyer = gstin("27AABCB1234C1Z");
const std::string kShipTo = gstin("24AAACS5678D1Z");
const std::string kTransporter = gstin("29AAACT9999E1Z");
constexpr const char* kToday = "2026-08-20";

struct Line {
    std::string description, hsn, uom;
    double qty, price, rate, cess_rate = 0;
};

AppData store() {
    AppData d = new_store();
    d.profile.company_name = "Asha Traders";
    d.profile.gstin = kCompany;
    d.profile.state_code = "29";
    d.profile.business_address = "12 MG Road\nShanthala Nagar\nBengaluru";
    d.profile.city = "Bengaluru";
    d.profile.pin_code = "560001";
    d.profile.eway_json_version = "1.0.0621";
    d.active_company_id = d.profile.id;
    d.companies = {d.profile};
    Party buyer = record_defaults<Party>();
    buyer.id = "cust-1";
    buyer.name = "Bharat Stores";
    buyer.gstin = kBuyer;
    buyer.state_code = "27";
    buyer.city = "Mumbai";
    buyer.pin_code = "400001";
    d.customers.push_back(buyer);
    d.documents.reserve(8);  // add() answers references into the list
    return d;
}

Document& add(AppData& d, const std::string& id, const std::string& type, const std::string& number,
              const std::vector<Line>& lines) {
    Document doc = record_defaults<Document>();
    doc.id = id;
    doc.doc_type = type;
    doc.invoice_number = number;
    doc.date = "2026-08-18";
    doc.company_id = d.profile.id;
    doc.status = "Issued";
    doc.customer_id = "cust-1";
    doc.customer_name = "Bharat Stores";
    doc.customer_gstin = kBuyer;
    doc.customer_address = "4 Marine Lines\nFort";
    doc.customer_state_code = "27";
    doc.place_of_supply = "Maharashtra ( 27 )";
    doc.delivery_mode = "Transport / Road - Regular";
    doc.vehicle_no = "KA01AB1234";
    doc.distance_km = 980;
    doc.dispatch_through = "Speed Carriers";
    doc.transport_id = kTransporter;
    int n = 0;
    for (const Line& l : lines) {
        DocumentItem it = record_defaults<DocumentItem>();
        it.id = "item-" + std::to_string(++n);
        it.description = l.description;
        it.hsn_sac = l.hsn;
        it.uom = l.uom;
        it.qty = l.qty;
        it.price = l.price;
        it.discount_type = "flat";
        it.tax_rate = l.rate;
        it.cess_rate = l.cess_rate;
        doc.items.push_back(it);
    }
    calculate(doc, d.profile);
    d.documents.push_back(doc);
    return d.documents.back();
}

Json bill_json(const EwayBillFile& file, std::size_t i) { return Json::parse(file.json)["billLists"].at(i); }

// The fields every bill of this fixture shares (the company, the transport).
Json common(Json bill) {
    Json out{{"userGstin", kCompany}};
    out.update(bill);
    return out;
}

void expect_fields(const Json& expected, const Json& actual, const std::string& what) {
    ASSERT_TRUE(actual.is_object()) << what;
    for (const auto& [key, value] : expected.items()) {
        ASSERT_TRUE(actual.contains(key)) << what << ": no " << key;
        EXPECT_EQ(actual[key], value) << what << ": " << key;
    }
    // Nothing the portal does not know.
    for (const auto& [key, value] : actual.items()) EXPECT_TRUE(expected.contains(key)) << what << ": extra " << key;
}

TEST(EwayBillFile, SeveralBillsInThePortalsFieldsAndCodes) {
    AppData d = store();
    // 1. Regular: goods with cess, and freight (a service) as other value.
    add(d, "doc-1", "sale_invoice", "INV-26-0001",
        {{"Motor car", "8703", "Nos", 1, 100000, 28, 15}, {"Freight", "996511", "", 1, 1000, 18}});
    // 2. Bill-to/ship-to: goods shipped to another registered party in Gujarat.
    Document& shipped = add(d, "doc-2", "sale_invoice", "INV-26-0002", {{"Steel rods", "7214", "kg", 500, 120, 18}});
    shipped.ship_to = {"Sagar Builders", kShipTo, "Plot 7, GIDC\nVapi", "Vapi", "396195", "24"};
    // 3. Bill-from/dispatch-from: from the company's godown in Hubballi.
    Document& dispatched = add(d, "doc-3", "sale_invoice", "INV-26-0003", {{"Steel rods", "7214", "kg", 500, 120, 18}});
    dispatched.dispatch_from = {"Asha Traders Godown", "", "Gokul Road", "Hubballi", "580030", "29"};
    // 4. Both, shipped to an unregistered site.
    Document& both = add(d, "doc-4", "sale_invoice", "INV-26-0004", {{"Cement", "2523", "bags", 100, 400, 28}});
    both.dispatch_from = dispatched.dispatch_from;
    both.ship_to = {"Site office", "", "Survey 44", "Pune", "411001", "27"};
    // 5. A delivery challan by rail.
    Document& challan = add(d, "doc-5", "delivery_challan", "DC-2026-7", {{"Machine", "8479", "Nos", 1, 80000, 18}});
    challan.delivery_mode = "Rail";
    challan.vehicle_no = "";
    challan.trans_doc_no = "RR-4471";
    challan.trans_doc_date = "2026-08-18";

    const EwayBillFile file = build_eway_bill_file(d, {"doc-1", "doc-2", "doc-3", "doc-4", "doc-5"}, kToday);
    ASSERT_TRUE(file.rejected.empty()) << file.rejected.front().number << ": "
                                       << file.rejected.front().problems.front();
    const Json root = Json::parse(file.json);
    EXPECT_EQ(root["version"], "1.0.0621");
    ASSERT_EQ(root["billLists"].size(), 5u);
    EXPECT_EQ(file.file_name, "EWB_" + kCompany + "_2026-08-20.json");

    const Json transport{{"transporterId", kTransporter},
                         {"transporterName", "Speed Carriers"},
                         {"transDocNo", ""},
                         {"transMode", "1"},
                         {"transDistance", "980"},
                         {"transDocDate", ""},
                         {"vehicleNo", "KA01AB1234"},
                         {"vehicleType", "R"}};
    const Json company_from{{"fromGstin", kCompany},     {"fromTrdName", "Asha Traders"},
                            {"fromAddr1", "12 MG Road"}, {"fromAddr2", "Shanthala Nagar, Bengaluru"},
                            {"fromPlace", "Bengaluru"},  {"fromPincode", 560001},
                            {"actFromStateCode", 29},    {"fromStateCode", 29}};
    const Json buyer_to{
        {"toGstin", kBuyer},   {"toTrdName", "Bharat Stores"}, {"toAddr1", "4 Marine Lines"}, {"toAddr2", "Fort"},
        {"toPlace", "Mumbai"}, {"toPincode", 400001},          {"actToStateCode", 27},        {"toStateCode", 27}};
    const Json head{{"supplyType", "O"}, {"subSupplyType", "1"}, {"subSupplyDesc", ""}, {"docType", "INV"}};
    const Json no_parties{
        {"dispatchFromGSTIN", ""}, {"dispatchFromTradeName", ""}, {"shipToGSTIN", ""}, {"shipToTradeName", ""}};

    // 1: 100000 + IGST 28000 + cess 15000 on the car; freight 1000 + 180 and
    // the round-off are the other value.
    Json one = common(head);
    one.update(Json{{"docNo", "INV-26-0001"}, {"docDate", "18/08/2026"}});
    one.update(company_from);
    one.update(buyer_to);
    one.update(no_parties);
    one.update(Json{{"transactionType", 1},
                    {"otherValue", 1180.0},
                    {"totalValue", 100000.0},
                    {"cgstValue", 0.0},
                    {"sgstValue", 0.0},
                    {"igstValue", 28000.0},
                    {"cessValue", 15000.0},
                    {"cessNonAdvolValue", 0.0},
                    {"totInvValue", 144180.0}});
    one.update(transport);
    one["itemList"] = Json::array({Json{{"itemNo", 1},
                                        {"productName", "Motor car"},
                                        {"productDesc", "Motor car"},
                                        {"hsnCode", 8703},
                                        {"quantity", 1.0},
                                        {"qtyUnit", "NOS"},
                                        {"taxableAmount", 100000.0},
                                        {"sgstRate", 0.0},
                                        {"cgstRate", 0.0},
                                        {"igstRate", 28.0},
                                        {"cessRate", 15.0},
                                        {"cessNonAdvol", 0.0}}});
    expect_fields(one, bill_json(file, 0), "regular");

    // 2: the "to" address is the ship-to's, its state the actual one; the
    // bill-to keeps the GSTIN, name and state of the place of supply.
    Json two = common(head);
    two.update(Json{{"docNo", "INV-26-0002"}, {"docDate", "18/08/2026"}});
    two.update(company_from);
    two.update(Json{{"toGstin", kBuyer},
                    {"toTrdName", "Bharat Stores"},
                    {"toAddr1", "Plot 7, GIDC"},
                    {"toAddr2", "Vapi"},
                    {"toPlace", "Vapi"},
                    {"toPincode", 396195},
                    {"actToStateCode", 24},
                    {"toStateCode", 27}});
    two.update(Json{{"transactionType", 2},
                    {"dispatchFromGSTIN", ""},
                    {"dispatchFromTradeName", ""},
                    {"shipToGSTIN", kShipTo},
                    {"shipToTradeName", "Sagar Builders"},
                    {"otherValue", 0.0},
                    {"totalValue", 60000.0},
                    {"cgstValue", 0.0},
                    {"sgstValue", 0.0},
                    {"igstValue", 10800.0},
                    {"cessValue", 0.0},
                    {"cessNonAdvolValue", 0.0},
                    {"totInvValue", 70800.0}});
    two.update(transport);
    two["itemList"] = Json::array({Json{{"itemNo", 1},
                                        {"productName", "Steel rods"},
                                        {"productDesc", "Steel rods"},
                                        {"hsnCode", 7214},
                                        {"quantity", 500.0},
                                        {"qtyUnit", "KGS"},
                                        {"taxableAmount", 60000.0},
                                        {"sgstRate", 0.0},
                                        {"cgstRate", 0.0},
                                        {"igstRate", 18.0},
                                        {"cessRate", 0.0},
                                        {"cessNonAdvol", 0.0}}});
    expect_fields(two, bill_json(file, 1), "bill-to/ship-to");

    // 3: the "from" address is the godown's; the company stays bill-from.
    Json three = bill_json(file, 2);
    EXPECT_EQ(three["transactionType"], 3);
    EXPECT_EQ(three["fromGstin"], kCompany);
    EXPECT_EQ(three["fromAddr1"], "Gokul Road");
    EXPECT_EQ(three["fromPlace"], "Hubballi");
    EXPECT_EQ(three["fromPincode"], 580030);
    EXPECT_EQ(three["dispatchFromGSTIN"], kCompany);
    EXPECT_EQ(three["dispatchFromTradeName"], "Asha Traders Godown");
    EXPECT_EQ(three["shipToGSTIN"], "");
    EXPECT_EQ(three["toPincode"], 400001);

    // 4: both; the unregistered ship-to is "URP".
    Json four = bill_json(file, 3);
    EXPECT_EQ(four["transactionType"], 4);
    EXPECT_EQ(four["shipToGSTIN"], "URP");
    EXPECT_EQ(four["shipToTradeName"], "Site office");
    EXPECT_EQ(four["toPincode"], 411001);
    EXPECT_EQ(four["actToStateCode"], 27);
    EXPECT_EQ(four["fromPincode"], 580030);
    EXPECT_EQ(four["itemList"][0]["qtyUnit"], "BAG");

    // 5: a challan, "others" with its description, by rail with the receipt.
    Json five = bill_json(file, 4);
    const Json challan_fields{
        {"supplyType", "O"},       {"subSupplyType", "8"},         {"subSupplyDesc", "Delivery challan"},
        {"docType", "CHL"},        {"docNo", "DC-2026-7"},         {"transMode", "2"},
        {"transDocNo", "RR-4471"}, {"transDocDate", "18/08/2026"}, {"vehicleNo", ""},
        {"totInvValue", 94400.0}};
    for (const auto& [key, value] : challan_fields.items()) EXPECT_EQ(five[key], value) << key;
}

TEST(EwayBillFile, EachRuleOfThePortalNamesItsDocument) {
    const struct {
        const char* name;
        void (*spoil)(Document&, AppData&);
        const char* problem;  // a part of the message
    } cases[] = {
        {"number too long", [](Document& x, AppData&) { x.invoice_number = "INV-2026-27-000001"; }, "1 to 16"},
        {"number with a space", [](Document& x, AppData&) { x.invoice_number = "INV 1"; }, "1 to 16"},
        {"date in the future", [](Document& x, AppData&) { x.date = "2026-08-21"; }, "in the future"},
        {"buyer PIN missing", [](Document&, AppData& d) { d.customers[1].pin_code = ""; }, "PIN code is missing"},
        {"dispatch PIN of 5 digits",
         [](Document& x, AppData&) { x.dispatch_from = {"Godown", "", "Gokul Road", "Hubballi", "58003", "29"}; },
         "not 6 digits"},
        {"buyer state unknown",
         [](Document& x, AppData&) {
             x.place_of_supply = "";
             x.customer_state_code = "";
             x.customer_gstin = "";
         },
         "state code is missing"},
        {"bad buyer GSTIN", [](Document& x, AppData&) { x.customer_gstin = "27AABCB1234C1ZZ"; }, "not a valid GSTIN"},
        {"only services",
         [](Document& x, AppData&) {
             for (auto& l : x.items) l.hsn_sac = "998314";
         },
         "No line carries goods"},
        {"short HSN", [](Document& x, AppData&) { x.items[0].hsn_sac = "72"; }, "4, 6 or 8 digits"},
        {"vehicle number form", [](Document& x, AppData&) { x.vehicle_no = "KA 01 AB 1234"; }, "not in a form"},
        {"road without vehicle or transporter",
         [](Document& x, AppData&) {
             x.vehicle_no = "";
             x.transport_id = "";
         },
         "vehicle number or the transporter's id"},
        {"air without airway bill",
         [](Document& x, AppData&) {
             x.delivery_mode = "Air";
             x.vehicle_no = "";
         },
         "transport document number and date"},
        {"distance beyond 4000", [](Document& x, AppData&) { x.distance_km = 4001; }, "from 0 to 4000"},
        {"same PIN, no distance",
         [](Document& x, AppData& d) {
             d.customers[1].pin_code = "560001";
             x.distance_km = 0;
         },
         "from 1 to 100 km"},
        {"transporter id form", [](Document& x, AppData&) { x.transport_id = "SPEED"; }, "Transporter id"},
        {"totals beyond ₹2", [](Document& x, AppData&) { x.grand_total += 5; }, "more than ₹2"},
        {"totals beyond ₹2 under reverse charge",
         [](Document& x, AppData&) {
             x.reverse_charge = true;
             x.grand_total = x.total_taxable + x.total_tax + 3;
         },
         "more than ₹2"},
        {"ship-to same as bill-to",
         [](Document& x, AppData&) {
             x.ship_to = {"Bharat Stores branch", x.customer_gstin, "Andheri", "Mumbai", "400053", "27"};
         },
         "same GSTIN"},
        {"a draft", [](Document& x, AppData&) { x.status = "Draft"; }, "Only an issued document"},
        {"already has one", [](Document& x, AppData&) { x.eway_bill.number = "381001234567"; }, "already has"},
        {"moves no goods", [](Document& x, AppData&) { x.doc_type = "quotation"; }, "A Quotation moves no goods"},
    };
    for (const auto& c : cases) {
        AppData d = store();
        add(d, "doc-ok", "sale_invoice", "INV-26-0009", {{"Steel rods", "7214", "kg", 500, 120, 18}});
        Document& bad = add(d, "doc-bad", "sale_invoice", "INV-26-0010", {{"Steel rods", "7214", "kg", 500, 120, 18}});
        // A buyer of its own, so that spoiling it spoils only this document.
        d.customers.push_back(d.customers[0]);
        d.customers[1].id = "cust-2";
        bad.customer_id = "cust-2";
        c.spoil(bad, d);
        d.companies = {d.profile};
        const EwayBillFile file = build_eway_bill_file(d, {"doc-ok", "doc-bad"}, kToday);
        ASSERT_EQ(file.rejected.size(), 1u) << c.name;
        EXPECT_EQ(file.rejected[0].doc_id, "doc-bad") << c.name;
        std::string all;
        for (const std::string& p : file.rejected[0].problems) all += p + "\n";
        EXPECT_NE(all.find(c.problem), std::string::npos) << c.name << ": " << all;
        EXPECT_TRUE(file.json.empty()) << c.name << ": no file while a document has a problem";
        // Left out, the rest is written.
        const EwayBillFile rest = build_eway_bill_file(d, {"doc-ok"}, kToday);
        EXPECT_TRUE(rest.rejected.empty()) << c.name;
        EXPECT_EQ(Json::parse(rest.json)["billLists"].size(), 1u) << c.name;
    }
}

TEST(EwayBillFile, UnderReverseChargeTheInvoiceValueKeepsTheTax) {
    AppData d = store();
    Document& doc = add(d, "doc-1", "sale_invoice", "INV-26-0001", {});
    doc.reverse_charge = true;
    DocumentItem it = record_defaults<DocumentItem>();
    it.id = "item-1";
    it.description = "Steel rods";
    it.hsn_sac = "7214";
    it.uom = "kg";
    it.qty = 500;
    it.price = 120;
    it.discount_type = "flat";
    it.tax_rate = 18;
    doc.items = {it};
    calculate(doc, d.profile);
    ASSERT_EQ(doc.grand_total, 60000.0);  // the buyer pays the tax to the government
    const EwayBillFile file = build_eway_bill_file(d, {"doc-1"}, kToday);
    ASSERT_TRUE(file.rejected.empty()) << file.rejected.front().problems.front();
    const Json bill = bill_json(file, 0);
    EXPECT_EQ(bill["totInvValue"], 70800.0);
    EXPECT_EQ(bill["igstValue"], 10800.0);
    EXPECT_EQ(bill["otherValue"], 0.0);
}

TEST(EwayBillFile, VehicleUpdatesInThePortalsBulkForm) {
    AppData d = store();
    Document& doc = add(d, "doc-1", "sale_invoice", "INV-26-0001", {{"Steel rods", "7214", "kg", 500, 120, 18}});
    doc.eway_bill.number = "381001234567";
    VehicleUpdate u = record_defaults<VehicleUpdate>();
    u.vehicle_no = "MH12XY9876";
    u.from_place = "Belagavi";
    u.from_state_code = "29";
    u.reason_code = "1";
    u.reason = "Breakdown";
    doc.eway_bill.vehicle_updates.push_back(u);
    add(d, "doc-2", "sale_invoice", "INV-26-0002", {{"Steel rods", "7214", "kg", 500, 120, 18}});

    const EwayBillFile file = build_vehicle_update_file(d, {"doc-1"}, kToday);
    ASSERT_TRUE(file.rejected.empty());
    const Json expected{{"version", "1.0.0621"},
                        {"vehicleUpdtList", Json::array({Json{{"ewbNo", 381001234567LL},
                                                              {"vehicleNo", "MH12XY9876"},
                                                              {"fromPlace", "Belagavi"},
                                                              {"fromState", 29},
                                                              {"reasonCode", "1"},
                                                              {"reasonRem", "Breakdown"},
                                                              {"transDocNo", ""},
                                                              {"transDocDate", ""},
                                                              {"transMode", "1"}}})}};
    EXPECT_EQ(Json::parse(file.json), expected);

    // Without a version the portal takes no file.
    AppData unversioned = d;
    unversioned.profile.eway_json_version = "";
    unversioned.companies = {unversioned.profile};
    const EwayBillFile no_version = build_vehicle_update_file(unversioned, {"doc-1"}, kToday);
    ASSERT_EQ(no_version.rejected.size(), 1u);
    EXPECT_EQ(no_version.rejected[0].problems,
              std::vector<std::string>{"Set the e-way bill file version in Company Setup"});

    // A document without an e-way bill or a change has nothing to send.
    const EwayBillFile none = build_vehicle_update_file(d, {"doc-2"}, kToday);
    ASSERT_EQ(none.rejected.size(), 1u);
    EXPECT_TRUE(none.json.empty());
}

}  // namespace
}  // namespace cq
