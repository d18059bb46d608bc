#include <gtest/gtest.h>

#include "api/books_handlers.hpp"
#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "api/upi_handlers.hpp"
#include "support/qr_reader.hpp"

namespace cq {
namespace {

using test::document;
using test::item;
using test::Json;

// Receipts, payments and notes through the document endpoints, and what the
// books answer: balances, the outstanding list, the ledger and the UPI link.
class BooksEndpoints : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.profile.company_name = "Kaveri Stores";
            d.profile.state_code = "27";
            d.profile.upi_id = "kaveri@oksbi";
            d.companies = {d.profile};
            Party asha = record_defaults<Party>();
            asha.id = "cust-a";
            asha.name = "Asha Traders";
            asha.phone = "9876543210";
            asha.opening_balance = 1000;
            d.customers = {asha};
        });
    }
    // Saves a document; answers the stored JSON (with its balance members).
    Json save(Document d) {
        if (!d.customer_id) d.customer_id = "cust-a";
        return ok(handle_save_document, "POST", "/api/documents", to_json(d));
    }
    // An invoice whose grand total is 16992 (14400 + 18 %).
    Json invoice(std::string date = "2026-05-01", std::string due = "2026-05-31") {
        Document d = document("sale_invoice", {item("Widget", 144, 100)});
        d.date = std::move(date);
        d.due_date = std::move(due);
        return save(d);
    }
    Document receipt(double amount, std::vector<Settlement> settles, std::string date = "2026-06-01") {
        Document d = document("inward_payment", {});
        d.payment_received = amount;
        d.settlements = std::move(settles);
        d.date = std::move(date);
        d.customer_id = "cust-a";
        return d;
    }
    Json get(const std::string& id) { return ok(handle_get_document, "GET", "/api/documents/" + id); }
};

TEST_F(BooksEndpoints, ReceiptSettlesTheInvoiceAndTheQrAsksForTheBalance) {
    const Json inv = invoice();
    const std::string id = inv["id"].get<std::string>();
    EXPECT_EQ(inv["grand_total"], 16992.0);
    EXPECT_EQ(inv["balance_due"], 16992.0);
    EXPECT_EQ(inv["payment_status"], "Overdue");  // due 2026-05-31, today is later

    const Json r = save(receipt(10000, {{id, 10000}}));
    EXPECT_EQ(r["settlements"][0]["document_id"], id);
    Json now = get(id);
    EXPECT_EQ(now["amount_paid"], 10000.0);
    EXPECT_EQ(now["balance_due"], 6992.0);
    EXPECT_EQ(now["payment_status"], "Partly paid");

    // The QR asks for the balance, not the grand total.
    Response qr = call(handle_document_upi_qr, "GET", "/api/documents/" + id + "/upi-qr.svg");
    ASSERT_EQ(qr.status, 200) << qr.body;
    if (test::qr_reader_available()) EXPECT_NE(test::decode_qr_svg(qr.body).find("&am=6992.00&"), std::string::npos);

    // The paged register carries the same figures.
    const Json page = ok(handle_list_documents, "GET", "/api/documents?limit=10&type=sale_invoice");
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["balance_due"], 6992.0);
    EXPECT_EQ(page["items"][0]["payment_status"], "Partly paid");

    // Paid in full: nothing is due, so there is no QR.
    save(receipt(6992, {{id, 6992}}));
    EXPECT_EQ(get(id)["payment_status"], "Paid");
    EXPECT_EQ(refused(404, handle_document_upi_qr, "GET", "/api/documents/" + id + "/upi-qr.svg"),
              "Nothing is due on this document");
}

TEST_F(BooksEndpoints, RefusedSettlementsChangeNothing) {
    const std::string id = invoice()["id"].get<std::string>();
    const std::size_t before = state.store.read([](const AppData& d) { return d.documents.size(); });
    const std::string message =
        refused(400, handle_save_document, "POST", "/api/documents", to_json(receipt(20000, {{id, 17000}})));
    EXPECT_NE(message.find("INV-0001"), std::string::npos) << message;
    EXPECT_NE(message.find("more than its balance of 16992.00"), std::string::npos) << message;
    EXPECT_EQ(state.store.read([](const AppData& d) { return d.documents.size(); }), before);
    // The counter of receipts did not move either.
    EXPECT_EQ(save(receipt(100, {{id, 100}}))["invoice_number"], "RCP-2026-0001");
}

TEST_F(BooksEndpoints, CancellingOrDeletingAReceiptReleasesItsSettlements) {
    const std::string id = invoice()["id"].get<std::string>();
    Json r = save(receipt(16992, {{id, 16992}}));
    EXPECT_EQ(get(id)["balance_due"], 0.0);

    Document cancelled = read_json<Document>(r.dump());
    cancelled.status = "Cancelled";
    save(cancelled);
    EXPECT_EQ(get(id)["balance_due"], 16992.0);

    r = save(receipt(5000, {{id, 5000}}));
    EXPECT_EQ(get(id)["balance_due"], 11992.0);
    ok(handle_delete_document, "DELETE", "/api/documents/" + r["id"].get<std::string>());
    EXPECT_EQ(get(id)["balance_due"], 16992.0);
}

TEST_F(BooksEndpoints, CreditNoteLowersTheInvoiceAndTheLedgerRunsToTheClosingBalance) {
    const Json inv = invoice();
    Document cn = document("credit_note", {item("Widget", 10, 100)});  // 1180
    cn.date = "2026-05-10";
    cn.ref_doc_no = inv["invoice_number"].get<std::string>();
    save(cn);
    const std::string id = inv["id"].get<std::string>();
    EXPECT_EQ(get(id)["balance_due"], 16992.0 - 1180);
    save(receipt(5000, {{id, 5000}}));

    const Json ledger = ok(handle_ledger, "GET", "/api/ledger?customer_id=cust-a");
    EXPECT_EQ(ledger["opening"], 1000.0);
    ASSERT_EQ(ledger["entries"].size(), 3u);
    EXPECT_EQ(ledger["entries"][0]["debit"], 16992.0);
    EXPECT_EQ(ledger["entries"][1]["credit"], 1180.0);
    EXPECT_EQ(ledger["entries"][2]["credit"], 5000.0);
    EXPECT_EQ(ledger["entries"][2]["balance"], 1000.0 + 16992 - 1180 - 5000);
    EXPECT_EQ(ledger["closing"], 1000.0 + 16992 - 1180 - 5000);

    const Json out = ok(handle_outstanding, "GET", "/api/outstanding?side=receivable&as_of=2026-07-15");
    ASSERT_EQ(out["parties"].size(), 1u);
    EXPECT_EQ(out["parties"][0]["customer_id"], "cust-a");
    EXPECT_EQ(out["parties"][0]["phone"], "9876543210");
    EXPECT_EQ(out["parties"][0]["buckets"]["31-60"], 16992.0 - 1180 - 5000);  // 45 days past due
    EXPECT_EQ(out["parties"][0]["buckets"]["90+"], 1000.0);                   // the opening balance
    EXPECT_EQ(out["total"], 1000.0 + 16992 - 1180 - 5000);

    struct Bad {
        test::Handler handler;
        const char* target;
        int status;
        const char* message;
    };
    const Bad bad[] = {
        {handle_outstanding, "/api/outstanding?side=sideways", 400, "side must be receivable or payable"},
        {handle_outstanding, "/api/outstanding?as_of=15-07-2026", 400, "as_of must be a date YYYY-MM-DD"},
        {handle_ledger, "/api/ledger", 400, "name a party: customer_id, supplier_id or name"},
        {handle_ledger, "/api/ledger?customer_id=cust-zz", 404, "Customer not found"},
        {handle_ledger, "/api/ledger?customer_id=cust-a&from=yesterday", 400, "from must be a date YYYY-MM-DD"},
    };
    for (const Bad& b : bad) EXPECT_EQ(refused(b.status, b.handler, "GET", b.target), b.message) << b.target;
}

// Each type, company and financial year numbers on its own; drafts wait.
TEST_F(BooksEndpoints, SeriesPerTypeCompanyAndYear) {
    EXPECT_EQ(invoice()["invoice_number"], "INV-0001");
    Document cn = document("credit_note", {item("Widget", 1)});
    EXPECT_EQ(save(cn)["invoice_number"], "CN-2026-0001");
    EXPECT_EQ(save(receipt(10, {}))["invoice_number"], "RCP-2026-0001");

    Document draft = document("sale_invoice", {item("Widget", 1)}, "Draft");
    draft.invoice_number = ok(handle_next_invoice_number, "GET",
                              "/api/next-invoice-number?type=sale_invoice&date=2026-05-01")["next_invoice_number"]
                               .get<std::string>();
    EXPECT_EQ(draft.invoice_number, "INV-0002");
    const Json saved_draft = save(draft);
    EXPECT_EQ(saved_draft["invoice_number"], "");  // the preview was not taken
    ok(handle_delete_document, "DELETE", "/api/documents/" + saved_draft["id"].get<std::string>());
    EXPECT_EQ(invoice()["invoice_number"], "INV-0002");  // no gap

    // A new financial year starts again at 1; the old one goes on.
    EXPECT_EQ(invoice("2027-04-02", "")["invoice_number"], "INV-0001");
    EXPECT_EQ(invoice("2027-03-31", "")["invoice_number"], "INV-0003");
    EXPECT_EQ(ok(handle_next_invoice_number, "GET",
                 "/api/next-invoice-number?type=sale_invoice&date=2027-06-01")["next_invoice_number"],
              "INV-0002");

    // A draft issued later is numbered then.
    Document later = document("sale_invoice", {item("Widget", 1)}, "Draft");
    later.date = "2026-05-02";
    Json stored = save(later);
    Document issue = read_json<Document>(stored.dump());
    issue.status = "Issued";
    EXPECT_EQ(save(issue)["invoice_number"], "INV-0004");

    // A second company has series of its own.
    state.store.write([](AppData& d) {
        Profile other = d.profile;
        other.id = "comp-2";
        d.companies.push_back(other);
        d.profile = other;
        d.active_company_id = "comp-2";
    });
    EXPECT_EQ(invoice()["invoice_number"], "INV-0001");
}

TEST_F(BooksEndpoints, AutomaticNumberLongerThanSixteenIsRefused) {
    state.store.write([](AppData& d) {
        d.profile.invoice_prefix = "KAVERI/{FY}";  // 12 characters written: room for 4 digits
        d.number_series.push_back(NumberSeries{d.profile.id, "sale_invoice", "2026-27", 9999});
    });
    EXPECT_EQ(invoice()["invoice_number"], "KAVERI/26-279999");
    const std::string message = refused(400, handle_save_document, "POST", "/api/documents",
                                        to_json(document("sale_invoice", {item("Widget", 1)})));
    EXPECT_EQ(message,
              "The next number KAVERI/26-2710000 would be longer than 16 characters: shorten the prefix "
              "\"KAVERI/{FY}\" in the company's invoice prefix");
}

}  // namespace
}  // namespace cq
