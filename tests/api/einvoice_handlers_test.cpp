#include <gtest/gtest.h>

#include "api/document_handlers.hpp"
#include "api/einvoice_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "gst_engine/gstin.hpp"
#include "store/clock.hpp"
#include "store/json_write.hpp"
#include "support/qr_reader.hpp"
#include "support/update_signer.hpp"

namespace cq {
namespace {

std::string gstin(const std::string& first14) { return first14 + gstin_check_character(first14); }

const std::string kCompany = gstin("29AAPFU0939F1Z");
const std::string kBuyer = gstin("27AABCB1234C1Z");

std::string base64url(std::string_view bytes) {
    std::string b = test::base64_text(bytes);
    for (char& c : b) c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!b.empty() && b.back() == '=') b.pop_back();
    return b;
}

// A signed token as the portal returns one, signed here with a key of the test's own.
std::string signed_token(const test::UpdateSigner& key, const test::Json& claims) {
    const std::string head = base64url(R"({"alg":"ES256","typ":"JWT"})") + "." + base64url(claims.dump());
    return head + "." + base64url(key.sign_der(head));
}

// "dd/mm/yyyy" of a "YYYY-MM-DD".
std::string dmy(const std::string& iso) { return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4); }

class EinvoiceEndpoints : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.profile.id = "comp-1";
            d.profile.company_name = "Asha Traders";
            d.profile.gstin = kCompany;
            d.profile.state_code = "29";
            d.profile.business_address = "12 MG Road";
            d.profile.city = "Bengaluru";
            d.profile.pin_code = "560001";
            d.profile.einvoice_applies = true;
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
    test::Json save_invoice(const std::string& date) {
        Document doc = record_defaults<Document>();
        doc.doc_type = "sale_invoice";
        doc.date = date;
        doc.status = "Issued";
        doc.customer_id = "cust-1";
        doc.customer_name = "Bharat Stores";
        doc.customer_gstin = kBuyer;
        doc.customer_address = "4 Marine Lines";
        doc.customer_state_code = "27";
        doc.place_of_supply = "Maharashtra ( 27 )";
        DocumentItem it = record_defaults<DocumentItem>();
        it.id = "item-1-abcde";
        it.description = "Steel rods";
        it.hsn_sac = "721420";
        it.uom = "KGS";
        it.qty = 10;
        it.price = 100;
        it.discount_type = "flat";
        it.tax_rate = 18;
        doc.items.push_back(it);
        return ok(handle_save_document, "POST", "/api/documents", to_json(doc));
    }
    // The portal's answer for `doc`, acknowledged at `ack_date`.
    test::Json answer_for(const test::Json& doc, const std::string& irn, const std::string& ack_date) {
        const test::Json qr_data{{"SellerGstin", kCompany},
                                 {"BuyerGstin", kBuyer},
                                 {"DocNo", doc["invoice_number"]},
                                 {"DocTyp", "INV"},
                                 {"DocDt", dmy(doc["date"])},
                                 {"TotInvVal", 1180},
                                 {"ItemCnt", 1},
                                 {"MainHsnCode", "721420"},
                                 {"Irn", irn},
                                 {"IrnDt", ack_date}};
        return {{"AckNo", 112610000012345LL},
                {"AckDt", ack_date},
                {"Irn", irn},
                {"SignedInvoice", signed_token(key, {{"data", "{}"}, {"iss", "NIC"}})},
                {"SignedQRCode", signed_token(key, {{"data", qr_data.dump()}, {"iss", "NIC"}})},
                {"Status", "ACT"},
                {"EwbNo", nullptr}};
    }
    test::UpdateSigner key;
};

TEST_F(EinvoiceEndpoints, TheSignedAnswerIsStoredPrintedAsAQrAndFixesTheDocument) {
    const std::string today = local_date_now();
    const test::Json doc = save_invoice(today);
    const std::string id = doc["id"];
    const Response file = call(handle_einvoice_file, "GET", "/api/einvoices/file?ids=" + id);
    ASSERT_EQ(file.status, 200) << file.body;
    EXPECT_EQ(test::Json::parse(file.body)[0]["DocDtls"]["No"], doc["invoice_number"]);

    // Found by the register's filter until its IRN comes back.
    const test::Json due = ok(handle_list_documents, "GET", "/api/documents?limit=10&einvoice=due");
    ASSERT_EQ(due["total"], 1);
    EXPECT_EQ(due["items"][0]["einvoice_due"], true);

    const std::string irn(64, 'e');
    const std::string now = local_time_text(std::chrono::system_clock::now(), "%Y-%m-%d %H:%M:%S");
    test::Json answer = answer_for(doc, irn, now);
    // The bulk tool's answer: a list, with one entry for no document of ours.
    test::Json stray = answer_for(doc, std::string(64, 'f'), now);
    stray["SignedQRCode"] = "not.a.token";
    const test::Json imported =
        ok(handle_einvoice_answer, "POST", "/api/einvoices/answer", test::Json::array({answer, stray}).dump());
    EXPECT_EQ(imported["stored"], 1);
    EXPECT_EQ(imported["results"][0]["id"], id);
    EXPECT_EQ(imported["results"][0]["problem"], "");
    EXPECT_NE(imported["results"][1]["problem"].get<std::string>().find("signed QR code"), std::string::npos);

    const test::Json stored = ok(handle_get_document, "GET", "/api/documents/" + id);
    EXPECT_EQ(stored["einvoice"]["irn"], irn);
    EXPECT_EQ(stored["einvoice"]["ack_no"], "112610000012345");
    EXPECT_EQ(stored["einvoice"]["ack_date"], now);
    EXPECT_EQ(stored["einvoice"]["signed_qr"], answer["SignedQRCode"]) << "kept as returned";
    EXPECT_EQ(stored["einvoice"]["status"], "active");
    EXPECT_EQ(ok(handle_list_documents, "GET", "/api/documents?limit=10&einvoice=due")["total"], 0);
    EXPECT_NE(refused(400, handle_list_documents, "GET", "/api/documents?limit=10&einvoice=soon").find("einvoice"),
              std::string::npos);

    // The QR drawn is the signed QR text itself.
    const Response qr = call(handle_einvoice_qr, "GET", "/api/documents/" + id + "/einvoice-qr.svg");
    ASSERT_EQ(qr.status, 200) << qr.body;
    if (test::qr_reader_available()) EXPECT_EQ(test::decode_qr_svg(qr.body), answer["SignedQRCode"]);

    // What the IRN covers cannot change; what it does not can.
    test::Json edited = stored;
    edited["items"][0]["qty"] = 11;
    EXPECT_NE(refused(409, handle_save_document, "POST", "/api/documents", edited.dump()).find("IRN"),
              std::string::npos);
    test::Json noted = stored;
    noted["notes"] = "Deliver at noon";
    EXPECT_EQ(ok(handle_save_document, "POST", "/api/documents", noted.dump())["einvoice"]["irn"], irn);

    // Cancelled within 24 hours, with the portal's cancellation.
    EXPECT_EQ(call(handle_einvoice_cancel_file, "GET", "/api/documents/" + id + "/einvoice-cancel.json").status, 404);
    EXPECT_NE(
        refused(400, handle_einvoice_cancel, "POST", "/api/documents/" + id + "/einvoice-cancel", R"({"reason":"7"})")
            .find("reason"),
        std::string::npos);
    const test::Json cancelled = ok(handle_einvoice_cancel, "POST", "/api/documents/" + id + "/einvoice-cancel",
                                    R"({"reason":"2","remarks":"Wrong rate"})");
    EXPECT_EQ(cancelled["einvoice"]["status"], "cancelled");
    const Response cancel_file =
        call(handle_einvoice_cancel_file, "GET", "/api/documents/" + id + "/einvoice-cancel.json");
    ASSERT_EQ(cancel_file.status, 200) << cancel_file.body;
    EXPECT_EQ(test::Json::parse(cancel_file.body),
              (test::Json{{"Irn", irn}, {"CnlRsn", "2"}, {"CnlRem", "Wrong rate"}}));
}

TEST_F(EinvoiceEndpoints, AfterTwentyFourHoursOnlyANoteCorrects) {
    const std::string today = local_date_now();
    const test::Json doc = save_invoice(today);
    const std::string id = doc["id"];
    const std::string two_days_ago =
        local_time_text(std::chrono::system_clock::now() - std::chrono::hours(49), "%Y-%m-%d %H:%M:%S");
    ok(handle_einvoice_answer, "POST", "/api/einvoices/answer",
       answer_for(doc, std::string(64, 'c'), two_days_ago).dump());
    const std::string message =
        refused(409, handle_einvoice_cancel, "POST", "/api/documents/" + id + "/einvoice-cancel", R"({"reason":"1"})");
    EXPECT_NE(message.find("credit or debit note"), std::string::npos) << message;
    EXPECT_EQ(ok(handle_get_document, "GET", "/api/documents/" + id)["einvoice"]["status"], "active");

    // An answer that is not JSON is refused; one for another IRN of the same document is not stored.
    EXPECT_EQ(refused(400, handle_einvoice_answer, "POST", "/api/einvoices/answer", "not json"),
              "The portal's answer is not JSON");
    const test::Json again = ok(handle_einvoice_answer, "POST", "/api/einvoices/answer",
                                answer_for(doc, std::string(64, 'd'), two_days_ago).dump());
    EXPECT_EQ(again["stored"], 0);
    EXPECT_NE(again["results"][0]["problem"].get<std::string>().find("already has IRN"), std::string::npos);
}

}  // namespace
}  // namespace cq
