/*
 * Checks the endpoint that answers a document's UPI payment link as an SVG QR code. The fixture
 * fills the store with three companies; each test then adds documents, calls the handler and
 * compares the answer with the expected link or error text. The link must name the company the
 * document belongs to and ask for the unpaid part of its total. A document for which no payment
 * can be asked gets a 404 with the reason.
 */
#include <gtest/gtest.h>

#include "api/handler_fixture.hpp"
#include "api/upi_handlers.hpp"
#include "support/qr_reader.hpp"

namespace cq {
namespace {

class UpiQrEndpoint : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.profile.id = "comp-1";
            d.profile.company_name = "Asha Traders";
            d.profile.upi_id = "asha@okhdfc";
            Profile other = d.profile;
            other.id = "comp-2";
            other.company_name = "Kaveri Stores & Co";
            other.upi_id = "kaveri@oksbi";
            // Copied from the active profile, so besides its own id the empty UPI id is all that
            // sets this company apart.
            Profile no_upi = d.profile;
            no_upi.id = "comp-3";
            no_upi.upi_id = "";
            d.companies = {d.profile, other, no_upi};
            d.active_company_id = "comp-1";
        });
    }
    // The defaults give an issued sale invoice, so a test overrides just the argument that should
    // cause a refusal. An empty company_id means the active company.
    void add(std::string id, std::string company_id, double total, double received, std::string status = "Issued",
             std::string doc_type = "sale_invoice") {
        Document doc = record_defaults<Document>();
        doc.id = std::move(id);
        doc.doc_type = std::move(doc_type);
        doc.company_id = std::move(company_id);
        doc.invoice_number = "INV-0003";
        doc.grand_total = total;
        doc.payment_received = received;
        doc.status = std::move(status);
        state.store.write([&](AppData& d) { d.documents.push_back(doc); });
    }
    Response qr(const std::string& id) {
        return call(handle_document_upi_qr, "GET", "/api/documents/" + id + "/upi-qr.svg");
    }
};

TEST_F(UpiQrEndpoint, AnswersTheDecodableLinkOfTheIssuingCompany) {
    add("doc-active", "", 1180, 180);
    add("doc-other", "comp-2", 590.5, 0);
    // The amount is the total less what was received, with two decimals: 1180 - 180 gives 1000.00,
    // and 590.5 - 0 gives 590.50. In the name a space becomes %20 and "&" becomes %26, as a bare
    // "&" would start a new parameter.
    const struct {
        const char* id;
        const char* uri;
    } cases[] = {
        {"doc-active", "upi://pay?pa=asha@okhdfc&pn=Asha%20Traders&am=1000.00&cu=INR&tn=INV-0003"},
        {"doc-other", "upi://pay?pa=kaveri@oksbi&pn=Kaveri%20Stores%20%26%20Co&am=590.50&cu=INR&tn=INV-0003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Response r = qr(c.id);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.headers.at(0), (std::pair<std::string, std::string>{"Content-Type", "image/svg+xml"}));
        // Without a QR reader only the status and the content type are checked.
        if (test::qr_reader_available()) EXPECT_EQ(test::decode_qr_svg(r.body), c.uri);
    }
}

TEST_F(UpiQrEndpoint, NotFoundWithTheErrorBody) {
    add("doc-paid", "", 1180, 1180);
    add("doc-no-upi", "comp-3", 1180, 0);
    add("doc-cancelled", "", 1180, 0, "Cancelled");
    add("doc-gone-company", "comp-9", 1180, 0);
    add("doc-draft", "", 1180, 0, "Draft");
    add("doc-purchase", "", 1180, 0, "Issued", "purchase_invoice");
    add("doc-purchase-order", "", 1180, 0, "Issued", "purchase_order");
    add("doc-quotation", "", 1180, 0, "Issued", "quotation");
    const struct {
        const char* id;
        const char* error;
    } cases[] = {
        {"doc-paid", "Nothing is due on this document"},
        {"doc-cancelled", "No UPI payment is asked for this document"},
        {"doc-draft", "No UPI payment is asked for this document"},
        {"doc-purchase", "No UPI payment is asked for this document"},
        {"doc-purchase-order", "No UPI payment is asked for this document"},
        {"doc-quotation", "No UPI payment is asked for this document"},
        {"doc-no-upi", "The company has no UPI id"},
        {"doc-gone-company", "Company not found"},
        {"doc-missing", "Document not found"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refused(404, handle_document_upi_qr, "GET", std::string("/api/documents/") + c.id + "/upi-qr.svg"),
                  c.error)
            << c.id;
}

TEST_F(UpiQrEndpoint, ActiveCompanyWithoutUpiIdRefuses) {
    // Clears the id in the profile only; the comp-1 entry in companies keeps its copy. The refusal
    // shows that a document without a company_id is answered from the profile.
    state.store.write([](AppData& d) { d.profile.upi_id.clear(); });
    add("doc-1", "", 1180, 0);
    EXPECT_EQ(refused(404, handle_document_upi_qr, "GET", "/api/documents/doc-1/upi-qr.svg"),
              "The company has no UPI id");
}

}  // namespace
}  // namespace cq
