// The tax fields of documents, products and parties through the endpoints
// that take them: nothing the page sends of them is dropped, and what no
// computation can take is refused before anything is stored.
#include <regex>

#include "api/company_handlers.hpp"
#include "api/document_handlers.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"

namespace cq::test {
namespace {

class TaxFieldEndpoints : public HandlerTest {
protected:
    TaxFieldEndpoints() {
        state.store.write([](AppData& d) {
            d.profile.state_code = "27";
            for (Profile& c : d.companies) c.state_code = "27";
        });
    }

    // A document body as the page sends it, with one line; `line_extra` and
    // `extra` are spliced into the line and the document.
    static std::string body(const std::string& type, const std::string& gstin, const std::string& place,
                            const std::string& line_extra, const std::string& extra = "", double price = 3000,
                            double rate = 28) {
        Json line{{"id", "l1"},        {"description", "Aerated drink"},
                  {"hsn_sac", "2202"}, {"qty", 1},
                  {"uom", "NOS"},      {"price", price},
                  {"discount", 0},     {"discount_type", "flat"},
                  {"tax_rate", rate},  {"taxable_value", 0},
                  {"total", 0}};
        line.update(Json::parse("{" + line_extra + "}"));
        Json doc{{"id", ""},
                 {"doc_type", type},
                 {"invoice_number", type == "purchase_invoice" ? "GJ/118" : ""},
                 {"date", "2026-04-05"},
                 {"due_date", ""},
                 {"customer_name", "Party"},
                 {"customer_address", ""},
                 {"customer_phone", ""},
                 {"customer_gstin", gstin},
                 {"customer_state", ""},
                 {"customer_state_code", ""},
                 {"place_of_supply", place},
                 {"reverse_charge", false},
                 {"delivery_mode", ""},
                 {"dispatch_through", ""},
                 {"transport_id", ""},
                 {"vehicle_no", ""},
                 {"trans_doc_no", ""},
                 {"trans_doc_date", ""},
                 {"distance_km", 0},
                 {"bank_details", ""},
                 {"terms_conditions", ""},
                 {"notes", ""},
                 {"payment_type", ""},
                 {"payment_received", 0},
                 {"status", "Issued"},
                 {"items", Json::array({line})},
                 {"total_taxable", 0},
                 {"total_cgst", 0},
                 {"total_sgst", 0},
                 {"total_igst", 0},
                 {"total_tax", 0},
                 {"round_off", 0},
                 {"grand_total", 0},
                 {"amount_in_words", ""},
                 {"created_at", ""},
                 {"updated_at", ""}};
        doc.update(Json::parse("{" + extra + "}"));
        return doc.dump();
    }
};

const char* kMH = "Maharashtra ( 27 )";
const char* kGujarat = "24AAACG1234A1ZK";

// An aerated drink at 28 % with 12 % cess: 3,000 + 840 + 360 = 4,200, in the
// preview, the save and the stored document.
TEST_F(TaxFieldEndpoints, CessSentIsComputedAndKept) {
    const std::string sale = body("sale_invoice", "", kMH, R"("cess_rate":12)");
    for (Handler h : {handle_calculate, handle_save_document}) {
        const Json doc = ok(h, "POST", "/api/documents", sale);
        EXPECT_EQ(doc["grand_total"], 4200.0);
        EXPECT_EQ(doc["total_cess"], 360.0);
        EXPECT_EQ(doc["total_tax"], 1200.0);
        EXPECT_EQ(doc["items"][0]["cess_rate"], 12.0);
        EXPECT_EQ(doc["items"][0]["cess_amount"], 360.0);
        EXPECT_EQ(doc["items"][0]["total"], 4200.0);
    }
    const AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), 1u);
    EXPECT_EQ(data.documents[0].items[0].cess_rate, 12);
    const Json stored = ok(handle_get_document, "GET", "/api/documents/" + data.documents[0].id);
    EXPECT_EQ(stored["total_cess"], 360.0);
    EXPECT_NE(file_text().find("\"cess_rate\": 12.0"), std::string::npos);

    // Per unit: 2.5 tonnes of coal at 400 a tonne.
    const Json coal = ok(handle_calculate, "POST", "/api/calculate",
                         body("sale_invoice", "", kMH, R"("qty":2.5,"cess_per_unit":400)", "", 3000, 5));
    EXPECT_EQ(coal["total_cess"], 1000.0);
    EXPECT_EQ(coal["grand_total"], 8875.0);
}

TEST_F(TaxFieldEndpoints, ProductsAndPartiesKeepTheirTaxFields) {
    const Json product = ok(handle_save_product, "POST", "/api/products",
                            R"({"id":"","name":"Cola","sku":"","hsn_sac":"2202","uom":"NOS","price":30,)"
                            R"("tax_rate":28,"description":"","cess_rate":12,"cess_per_unit":0.5})");
    EXPECT_EQ(product["cess_rate"], 12.0);
    EXPECT_EQ(product["cess_per_unit"], 0.5);
    EXPECT_EQ(ok(handle_list_products, "GET", "/api/products")[0]["cess_rate"], 12.0);
    EXPECT_EQ(refused(400, handle_save_product, "POST", "/api/products",
                      R"({"id":"","name":"Cola","sku":"","hsn_sac":"2202","uom":"NOS","price":30,)"
                      R"("tax_rate":28,"description":"","cess_rate":-12})"),
              "cess_rate must be between 0 and 1000");

    const std::string party = R"({"id":"","name":"Zone Unit","gstin":"","pan":"","email":"","phone":"",)"
                              R"("address":"","state_name":"Maharashtra","state_code":"27","buyer_kind":"sez"})";
    EXPECT_EQ(ok(handle_save_customer, "POST", "/api/customers", party)["buyer_kind"], "sez");
    std::string wrong = party;
    wrong.replace(wrong.find("\"sez\""), 5, "\"SEZ\"");
    EXPECT_EQ(refused(400, handle_save_customer, "POST", "/api/customers", wrong),
              "buyer_kind must be \"\", \"sez\" or \"deemed_export\", not \"SEZ\"");
    EXPECT_EQ(snapshot().customers.size(), 1u);
}

// A Gujarat supplier's bill with the place of supply Maharashtra, where the
// goods arrive: IGST, not CGST and SGST; entered as charged, CGST and SGST;
// with its own figures when they differ by rounding only.
TEST_F(TaxFieldEndpoints, PurchasesByTheSupplierState) {
    struct Case {
        const char* name;
        std::string extra;
        double igst, cgst, grand;
        const char* refusal;  // nullptr: saved
    };
    const Case cases[] = {
        {"by the rule", "", 840, 0, 4200, nullptr},
        {"as charged", R"("tax_type_override":"intra")", 0, 420, 4200, nullptr},
        {"billed figures within a rupee", R"("billed_tax":true,"billed_igst":839.4,"billed_cess":360.5)", 840, 0, 4200,
         nullptr},
        {"billed figures beyond a rupee", R"("billed_tax":true,"billed_igst":838.99,"billed_cess":360)", 0, 0, 0,
         "billed IGST 838.99 differs from the computed 840.00 by more than 1.00"},
        {"an unknown tax type", R"("tax_type_override":"IGST")", 0, 0, 0, "tax_type_override must be"},
    };
    std::size_t saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bill = body("purchase_invoice", kGujarat, kMH, R"("cess_rate":12)", c.extra);
        if (c.refusal != nullptr) {
            for (Handler h : {handle_calculate, handle_save_document})
                EXPECT_NE(refused(400, h, "POST", "/api/documents", bill).find(c.refusal), std::string::npos);
            continue;
        }
        const Json doc = ok(handle_save_document, "POST", "/api/documents", bill);
        ++saved;
        EXPECT_EQ(doc["total_igst"], c.igst);
        EXPECT_EQ(doc["total_cgst"], c.cgst);
        EXPECT_EQ(doc["total_sgst"], c.cgst);
        EXPECT_EQ(doc["grand_total"], c.grand);
    }
    const AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), saved);
    EXPECT_TRUE(data.documents[2].billed_tax);
    EXPECT_EQ(data.documents[2].billed_igst, 839.4);
    EXPECT_EQ(data.documents[2].total_igst, 840);

    // Neither a tax type as charged nor billed figures belong on a sale.
    EXPECT_EQ(refused(400, handle_save_document, "POST", "/api/documents",
                      body("sale_invoice", kGujarat, kMH, "", R"("tax_type_override":"inter")")),
              "tax_type_override is for a supplier's bill: a sale is taxed by its place of supply");
    EXPECT_EQ(refused(400, handle_save_document, "POST", "/api/documents",
                      body("sale_invoice", kGujarat, kMH, "", R"("billed_tax":true)")),
              "billed_tax is for a supplier's bill");
    EXPECT_EQ(snapshot().documents.size(), saved);
}

// A sale to an SEZ unit in our own state: IGST with payment, none under LUT.
TEST_F(TaxFieldEndpoints, SezSales) {
    const Json with = ok(handle_save_document, "POST", "/api/documents",
                         body("sale_invoice", "27AAACS5678B1ZC", kMH, R"("cess_rate":12)",
                              R"("customer_kind":"sez","export_type":"WPAY")"));
    EXPECT_EQ(with["total_igst"], 840.0);
    EXPECT_EQ(with["total_cgst"], 0.0);
    EXPECT_EQ(with["total_cess"], 360.0);
    EXPECT_EQ(with["customer_kind"], "sez");
    const Json under_lut = ok(handle_save_document, "POST", "/api/documents",
                              body("sale_invoice", "27AAACS5678B1ZC", kMH, R"("cess_rate":12)",
                                   R"("customer_kind":"sez","export_type":"WOPAY")"));
    EXPECT_EQ(under_lut["total_tax"], 0.0);
    EXPECT_EQ(under_lut["grand_total"], 3000.0);
    EXPECT_EQ(under_lut["items"][0]["tax_rate"], 28.0);
    EXPECT_EQ(refused(400, handle_save_document, "POST", "/api/documents",
                      body("sale_invoice", "", kMH, "", R"("customer_kind":"deemed_export","export_type":"WOPAY")")),
              "A deemed export bears its tax: export_type WOPAY is for exports and SEZ supplies");
}

// PIN codes are 6 digits not starting with 0, on parties, companies and
// the addresses of a document; a refusal stores nothing.
TEST_F(TaxFieldEndpoints, PinCodesRefusedWhereverTheyAreTyped) {
    const std::string customer = R"({"id":"","name":"Shah Traders","gstin":"","pan":"","email":"","phone":"",)"
                                 R"("address":"FC Road","city":"Pune","state_name":"Maharashtra","state_code":"27",)";
    Json company = Json::parse(to_json(snapshot().profile));
    struct Case {
        const char* name;
        Handler handler;
        const char* path;
        std::string body;
        const char* refusal;
    };
    auto with_pin = [&](const char* pin) { return customer + "\"pin_code\":\"" + pin + "\"}"; };
    auto company_with = [&](const char* pin) {
        Json c = company;
        c["pin_code"] = pin;
        return c.dump();
    };
    const Case cases[] = {
        {"customer, five digits", handle_save_customer, "/api/customers", with_pin("41100"),
         "pin_code must be 6 digits not starting with 0, not \"41100\""},
        {"supplier, leading zero", handle_save_supplier, "/api/suppliers", with_pin("011004"),
         "pin_code must be 6 digits not starting with 0, not \"011004\""},
        {"company, letters", handle_save_company, "/api/companies", company_with("41l004"),
         "pin_code must be 6 digits not starting with 0, not \"41l004\""},
        {"profile, spaces", handle_save_profile, "/api/profile", company_with("411 004"),
         "pin_code must be 6 digits not starting with 0, not \"411 004\""},
        {"document ship-to", handle_save_document, "/api/documents",
         body("sale_invoice", "", kMH, "", R"("ship_to":{"name":"Depot","pin_code":"4220011"})"),
         "ship_to.pin_code must be 6 digits not starting with 0, not \"4220011\""},
        {"preview of a dispatch address", handle_calculate, "/api/calculate",
         body("sale_invoice", "", kMH, "", R"("dispatch_from":{"pin_code":"000000"})"),
         "dispatch_from.pin_code must be 6 digits not starting with 0, not \"000000\""},
    };
    const AppData before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused(400, c.handler, "POST", c.path, c.body), c.refusal);
    }
    const AppData after = snapshot();
    EXPECT_EQ(after.customers.size(), before.customers.size());
    EXPECT_EQ(after.suppliers.size(), before.suppliers.size());
    EXPECT_EQ(after.profile.pin_code, before.profile.pin_code);
    EXPECT_EQ(after.documents.size(), before.documents.size());

    EXPECT_EQ(ok(handle_save_customer, "POST", "/api/customers", with_pin("411004"))["pin_code"], "411004");
    EXPECT_EQ(ok(handle_save_company, "POST", "/api/companies", company_with("560001"))["pin_code"], "560001");
    EXPECT_EQ(snapshot().profile.pin_code, "560001");
}

// The address and export fields come back as sent, from the save, the
// stored document and the file; the answers say how the server shows the
// document (its heads at 0 IGST on an export under bond, its paper).
TEST_F(TaxFieldEndpoints, AddressAndExportFieldsRoundTrip) {
    const std::string sent = body(
        "sale_invoice", "", "Other Countries ( 96 )", "",
        R"("export_type":"WOPAY","shipping_bill_no":"4567890",)"
        R"("shipping_bill_date":"2026-04-06","port_code":"INNSA1","export_country":"United Arab Emirates",)"
        R"("export_currency":"AED","foreign_value":13250.5,)"
        R"("ship_to":{"name":"Gulf Stores LLC","gstin":"","address":"Deira","city":"Dubai","pin_code":"","state_code":""},)"
        R"("dispatch_from":{"name":"Bhiwandi Warehouse","address":"Gala 12","city":"Bhiwandi","pin_code":"421302",)"
        R"("state_code":"27"})");
    const Json saved = ok(handle_save_document, "POST", "/api/documents", sent);
    const Json stored = ok(handle_get_document, "GET", "/api/documents/" + saved["id"].get<std::string>());
    for (const Json* doc : {&saved, &stored}) {
        EXPECT_EQ((*doc)["export_country"], "United Arab Emirates");
        EXPECT_EQ((*doc)["export_currency"], "AED");
        EXPECT_EQ((*doc)["foreign_value"], 13250.5);
        EXPECT_EQ((*doc)["ship_to"]["name"], "Gulf Stores LLC");
        EXPECT_EQ((*doc)["ship_to"]["city"], "Dubai");
        EXPECT_EQ((*doc)["dispatch_from"], Json::parse(R"({"name":"Bhiwandi Warehouse","gstin":"","address":"Gala 12",
            "city":"Bhiwandi","pin_code":"421302","state_code":"27"})"));
        EXPECT_EQ((*doc)["total_igst"], 0.0);
        EXPECT_EQ((*doc)["tax_heads"], "igst");
        EXPECT_EQ((*doc)["supply_class"], "export");
        EXPECT_EQ((*doc)["bill_kind"], "tax_invoice");
        EXPECT_EQ((*doc)["line_kinds"], Json::parse(R"(["taxable"])"));
        EXPECT_EQ((*doc)["names_recipient_address"], false);  // 3,000 of taxable value
    }
    EXPECT_EQ(snapshot().documents.at(0).dispatch_from.pin_code, "421302");
    EXPECT_NE(file_text().find("\"export_country\": \"United Arab Emirates\""), std::string::npos);

    // A sale of exempt lines only is a bill of supply, in the preview as well.
    const Json exempt = ok(handle_calculate, "POST", "/api/calculate",
                           body("sale_invoice", "", kMH, R"("supply_kind":"exempt")", "", 3000, 0));
    EXPECT_EQ(exempt["bill_kind"], "bill_of_supply");
    EXPECT_EQ(exempt["tax_heads"], "cgst_sgst");
    EXPECT_EQ(exempt["line_kinds"], Json::parse(R"(["exempt"])"));
    EXPECT_EQ(ok(handle_calculate, "POST", "/api/calculate",
                 body("sale_invoice", "", kMH, "", "", 50000, 18))["names_recipient_address"],
              true);
}

}  // namespace
}  // namespace cq::test
