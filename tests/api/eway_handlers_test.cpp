#include <gtest/gtest.h>

#include "api/document_handlers.hpp"
#include "api/eway_handlers.hpp"
#include "api/export_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "gst_engine/gstin.hpp"
#include "store/json_write.hpp"

namespace cq {
namespace {

std::string gstin(const std::string& first14) { return first14 + gstin_check_character(first14); }

class EwayEndpoints : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.profile.id = "comp-1";
            d.profile.company_name = "Asha Traders";
            d.profile.gstin = gstin("29AAPFU0939F1Z");
            d.profile.state_code = "29";
            d.profile.business_address = "12 MG Road";
            d.profile.city = "Bengaluru";
            d.profile.pin_code = "560001";
            d.companies = {d.profile};
            d.active_company_id = "comp-1";
            Party buyer = record_defaults<Party>();
            buyer.id = "cust-1";
            buyer.name = "Bharat Stores";
            buyer.city = "Mumbai";
            buyer.pin_code = "400001";
            d.customers.push_back(buyer);
        });
    }
    // Saves an issued sale invoice to Maharashtra of one line; answers its id.
    std::string save_invoice(double price, const std::string& vehicle = "KA01AB1234") {
        Document doc = record_defaults<Document>();
        doc.doc_type = "sale_invoice";
        doc.date = "2026-01-02";
        doc.status = "Issued";
        doc.customer_id = "cust-1";
        doc.customer_name = "Bharat Stores";
        doc.customer_address = "4 Marine Lines";
        doc.customer_state_code = "27";
        doc.place_of_supply = "Maharashtra ( 27 )";
        doc.delivery_mode = "Transport / Road - Regular";
        doc.vehicle_no = vehicle;
        doc.distance_km = 450;
        DocumentItem it = record_defaults<DocumentItem>();
        it.id = "item-1-abcde";
        it.description = "Steel rods";
        it.hsn_sac = "7214";
        it.uom = "KGS";
        it.qty = 1;
        it.price = price;
        it.discount_type = "flat";
        it.tax_rate = 18;
        doc.items.push_back(it);
        return ok(handle_save_document, "POST", "/api/documents", to_json(doc))["id"];
    }
    test::Json page(const std::string& query) {
        return ok(handle_list_documents, "GET", "/api/documents?limit=50" + query);
    }
};

TEST_F(EwayEndpoints, TheRegisterFiltersDocumentsThatNeedOneAndHaveNone) {
    const std::string big = save_invoice(60000), small = save_invoice(1000), recorded = save_invoice(70000);
    ok(handle_record_eway_bill, "POST", "/api/documents/" + recorded + "/eway-bill",
       R"({"answer":"E-Way Bill No: 381001234567 Generated Date: 02/01/2026 10:00:00 AM"})");

    const test::Json due = page("&eway=due");
    ASSERT_EQ(due["total"], 1);
    EXPECT_EQ(due["items"][0]["id"], big);
    EXPECT_EQ(due["items"][0]["eway_bill_due"], true);

    const test::Json all = page("");
    ASSERT_EQ(all["total"], 3);
    for (const auto& row : all["items"]) {
        if (row["id"] == recorded) {
            EXPECT_EQ(row["eway_bill_number"], "381001234567");
            EXPECT_EQ(row["eway_bill_valid_until"], "2026-01-05 23:59");  // 450 km
            EXPECT_EQ(row["eway_bill_due"], false);
        }
        if (row["id"] == small) EXPECT_EQ(row["eway_bill_due"], false);
    }
    EXPECT_NE(refused(400, handle_list_documents, "GET", "/api/documents?limit=5&eway=maybe").find("eway"),
              std::string::npos);

    // The register's export keeps what the register shows.
    const std::string number = due["items"][0]["invoice_number"];
    const Response csv = call(handle_export_documents<ExportFormat::csv>, "GET", "/api/export/documents.csv?eway=due");
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_NE(csv.body.find(number), std::string::npos) << csv.body;
    for (const std::string& other : {recorded, small}) {
        const std::string other_number = ok(handle_get_document, "GET", "/api/documents/" + other)["invoice_number"];
        EXPECT_EQ(csv.body.find(other_number), std::string::npos) << other_number << " in " << csv.body;
    }
}

TEST_F(EwayEndpoints, TheFileIsRefusedWhileADocumentHasAProblemAndWrittenWithoutIt) {
    const std::string good = save_invoice(60000), bad = save_invoice(60000, "KA 1");
    const test::Json check = ok(handle_eway_bill_check, "GET", "/api/eway-bills/check?ids=" + good + "," + bad);
    ASSERT_EQ(check["documents"].size(), 1u);
    EXPECT_EQ(check["documents"][0]["id"], bad);
    EXPECT_NE(check["documents"][0]["problems"][0].get<std::string>().find("Vehicle number"), std::string::npos);

    const Response both = call(handle_eway_bill_file, "GET", "/api/eway-bills/file?ids=" + good + "," + bad);
    EXPECT_EQ(both.status, 409) << both.body;
    EXPECT_EQ(test::Json::parse(both.body)["documents"][0]["id"], bad);

    const Response rest = call(handle_eway_bill_file, "GET", "/api/eway-bills/file?ids=" + good);
    ASSERT_EQ(rest.status, 200) << rest.body;
    const test::Json file = test::Json::parse(rest.body);
    EXPECT_EQ(file["version"], "1.0.0621");
    ASSERT_EQ(file["billLists"].size(), 1u);
    EXPECT_EQ(file["billLists"][0]["docNo"],
              ok(handle_get_document, "GET", "/api/documents/" + good)["invoice_number"]);
}

TEST_F(EwayEndpoints, TheAnswerIsRecordedAndAnEditKeepsIt) {
    const std::string id = save_invoice(60000);
    EXPECT_NE(refused(400, handle_record_eway_bill, "POST", "/api/documents/" + id + "/eway-bill",
                      R"({"answer":"no number"})")
                  .find("12 digits"),
              std::string::npos);
    EXPECT_EQ(refused(404, handle_record_eway_bill, "POST", "/api/documents/doc-none/eway-bill",
                      R"({"answer":"381001234567"})"),
              "Document not found");

    const test::Json doc = ok(handle_record_eway_bill, "POST", "/api/documents/" + id + "/eway-bill",
                              R"({"answer":"381001234567 02/01/2026 09:30 03/01/2026 11:59 PM"})");
    EXPECT_EQ(doc["eway_bill"]["number"], "381001234567");
    EXPECT_EQ(doc["eway_bill"]["date"], "2026-01-02 09:30");
    EXPECT_EQ(doc["eway_bill"]["valid_until"], "2026-01-03 23:59");

    // The editor sends the document back without the portal's answer: it stays.
    test::Json edited = doc;
    edited.erase("eway_bill");
    edited["notes"] = "Deliver before noon";
    const test::Json saved = ok(handle_save_document, "POST", "/api/documents", edited.dump());
    EXPECT_EQ(saved["eway_bill"]["number"], "381001234567");
    EXPECT_EQ(saved["notes"], "Deliver before noon");

    // A vehicle change: refused in a wrong form, recorded in a right one.
    EXPECT_NE(refused(400, handle_record_vehicle_update, "POST", "/api/documents/" + id + "/vehicle-update",
                      R"({"vehicle_no":"MH 12","from_place":"Belagavi","from_state_code":"29"})")
                  .find("not in a form"),
              std::string::npos);
    const test::Json changed = ok(handle_record_vehicle_update, "POST", "/api/documents/" + id + "/vehicle-update",
                                  R"({"vehicle_no":"mh12xy9876","from_place":"Belagavi","from_state_code":"29",)"
                                  R"("reason_code":"1"})");
    EXPECT_EQ(changed["vehicle_no"], "MH12XY9876");
    ASSERT_EQ(changed["eway_bill"]["vehicle_updates"].size(), 1u);
    const Response file = call(handle_eway_vehicle_file, "GET", "/api/eway-bills/vehicle-file?ids=" + id);
    ASSERT_EQ(file.status, 200) << file.body;
    EXPECT_EQ(test::Json::parse(file.body)["vehicleUpdtList"][0]["vehicleNo"], "MH12XY9876");
}

}  // namespace
}  // namespace cq
