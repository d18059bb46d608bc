#include <gtest/gtest.h>

#include "api/books_handlers.hpp"
#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "api/report_handlers.hpp"

namespace cq {
namespace {

using test::document;
using test::item;
using test::Json;

// Sales paid at the counter: what the payments on a bill do to its balance,
// the outstanding list, the day book and the party's ledger, and the
// payments the save refuses.
class BillPaymentEndpoints : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.profile.company_name = "Kaveri Hardware";
            d.profile.state_code = "27";
            d.companies = {d.profile};
            Party asha = record_defaults<Party>();
            asha.id = "cust-a";
            asha.name = "Asha Traders";
            d.customers = {asha};
        });
    }
    // A sale of 1180 (1000 + 18 %) on 2026-05-01, due 2026-05-16.
    static Document sale(std::vector<BillPayment> payments, double tendered = 0, std::string party = "") {
        Document d = document("sale_invoice", {item("Hammer", 10, 100)});
        d.date = "2026-05-01";
        d.due_date = "2026-05-16";
        d.payments = std::move(payments);
        d.amount_tendered = tendered;
        if (!party.empty()) d.customer_id = party;
        d.customer_name = party.empty() ? "Cash Sale" : "Asha Traders";
        return d;
    }
    Json save(const Document& d) { return ok(handle_save_document, "POST", "/api/documents", to_json(d)); }
    std::string refuse(const Document& d) {
        return refused(400, handle_save_document, "POST", "/api/documents", to_json(d));
    }
    Json get(const Json& doc) {
        return ok(handle_get_document, "GET", "/api/documents/" + doc["id"].get<std::string>());
    }
    Json outstanding() { return ok(handle_outstanding, "GET", "/api/outstanding?side=receivable&as_of=2026-07-15"); }
    Json daybook() { return ok(handle_daybook, "GET", "/api/reports/daybook?date=2026-05-01"); }
};

TEST_F(BillPaymentEndpoints, ACashSaleWithChangeIsPaidAndOwesNothing) {
    const Json bill = save(sale({{"cash", 1180, ""}}, 2000));
    EXPECT_EQ(bill["amount_paid"], 1180.0);
    EXPECT_EQ(bill["balance_due"], 0.0);
    EXPECT_EQ(bill["payment_status"], "Paid");  // past its due date, never overdue
    EXPECT_EQ(bill["paid_by"], "Cash");
    EXPECT_EQ(bill["change_due"], 820.0);
    EXPECT_EQ(get(bill)["change_due"], 820.0);
    EXPECT_EQ(outstanding()["parties"].size(), 0u);
    EXPECT_EQ(outstanding()["total"], 0.0);

    // The day book takes the cash in as a receipt, on a row of its own.
    const Json book = daybook();
    ASSERT_EQ(book["rows"].size(), 2u);
    EXPECT_EQ(book["rows"][0]["column"], "credit");
    EXPECT_EQ(book["rows"][1]["paid_on_bill"], true);
    EXPECT_EQ(book["rows"][1]["column"], "debit");
    EXPECT_EQ(book["rows"][1]["modes"], "Cash");
    EXPECT_EQ(book["cards"]["sales"]["total"], 1180.0);
    EXPECT_EQ(book["cards"]["receipts"]["total"], 1180.0);
    EXPECT_EQ(book["debit"], 1180.0);
    EXPECT_EQ(book["credit"], 1180.0);
}

TEST_F(BillPaymentEndpoints, SplitAndPartPaymentsCarryTheBalanceIntoTheBooks) {
    const Json split = save(sale({{"cash", 500, ""}, {"upi", 680, "UTR123"}}, 0, "cust-a"));
    EXPECT_EQ(split["balance_due"], 0.0);
    EXPECT_EQ(split["paid_by"], "Cash + UPI");
    const Json part = save(sale({{"card", 400, "4411"}}, 0, "cust-a"));
    EXPECT_EQ(part["amount_paid"], 400.0);
    EXPECT_EQ(part["balance_due"], 780.0);
    EXPECT_EQ(part["payment_status"], "Partly paid");
    const Json credit = save(sale({}, 0, "cust-a"));
    EXPECT_EQ(credit["balance_due"], 1180.0);
    EXPECT_EQ(credit["payment_status"], "Overdue");

    // Only what is still owed is outstanding: the part-paid balance and the bill on credit.
    const Json out = outstanding();
    ASSERT_EQ(out["parties"].size(), 1u);
    EXPECT_EQ(out["total"], 780.0 + 1180.0);
    EXPECT_EQ(out["parties"][0]["open_bills"], 2);

    // The ledger: each bill a debit, what was paid on it a credit beside it.
    const Json ledger = ok(handle_ledger, "GET", "/api/ledger?customer_id=cust-a");
    ASSERT_EQ(ledger["entries"].size(), 5u);
    const std::pair<double, double> expected[] = {{1180, 0}, {0, 1180}, {1180, 0}, {0, 400}, {1180, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ledger["entries"][i]["debit"], expected[i].first) << i;
        EXPECT_EQ(ledger["entries"][i]["credit"], expected[i].second) << i;
    }
    EXPECT_EQ(ledger["closing"], 780.0 + 1180.0);

    // The day book: three sales, two of them with money taken.
    const Json book = daybook();
    EXPECT_EQ(book["cards"]["sales"]["count"], 3);
    EXPECT_EQ(book["cards"]["receipts"]["count"], 2);
    EXPECT_EQ(book["cards"]["receipts"]["total"], 1180.0 + 400.0);
}

TEST_F(BillPaymentEndpoints, AReceiptAndThePaymentsOnTheBillAreCountedOnce) {
    const Json part = save(sale({{"cash", 180, ""}}, 0, "cust-a"));
    const std::string id = part["id"].get<std::string>();
    Document r = document("inward_payment", {});
    r.customer_id = "cust-a";
    r.customer_name = "Asha Traders";
    r.date = "2026-05-02";
    r.payment_received = 1000;
    r.settlements = {{id, 1000}};
    save(r);
    EXPECT_EQ(get(part)["balance_due"], 0.0);
    EXPECT_EQ(get(part)["payment_status"], "Paid");
    // A receipt may not settle what the bill's own payments already paid.
    r.date = "2026-05-03";
    r.payment_received = 1;
    r.settlements = {{id, 1}};
    EXPECT_NE(refuse(r).find("more than its balance of 0.00"), std::string::npos);
    // Nor may the bill's payments grow past what the receipt left.
    Document more = read_json<Document>(get(part).dump());
    more.payments = {{"cash", 181, ""}};
    EXPECT_NE(refuse(more).find("more than the 180.00 it asks for"), std::string::npos);
}

TEST_F(BillPaymentEndpoints, PaymentsTheBillCannotHoldAreRefusedAndChangeNothing) {
    auto with_type = [](Document d, std::string type) {
        d.doc_type = std::move(type);
        return d;
    };
    const struct {
        const char* name;
        Document doc;
        const char* message_part;
    } cases[] = {
        {"more than the total", sale({{"cash", 1000, ""}, {"upi", 181, ""}}),
         "add up to 1181.00, more than the 1180.00"},
        {"a negative amount", sale({{"cash", -5, ""}}), "Payment 1: the amount must be more than 0"},
        {"nothing paid in a mode", sale({{"cash", 1180, ""}, {"upi", 0, ""}}),
         "Payment 2: the amount must be more than 0"},
        {"an unknown mode", sale({{"barter", 100, ""}}), "Payment 1: mode must be"},
        {"tendered less than the cash", sale({{"cash", 1180, ""}}, 1000), "less than the 1180.00 paid in cash"},
        {"tendered with no cash", sale({{"upi", 1180, ""}}, 2000), "goes with a payment in cash"},
        {"a negative amount tendered", sale({{"cash", 1180, ""}}, -1), "amount_tendered must not be negative"},
        {"payments on a quotation", with_type(sale({{"cash", 100, ""}}), "quotation"), "sale invoices only"},
        {"a payment past any bill", sale({{"cash", 1e14, ""}}), "Payment 1: amount must not be more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = refuse(c.doc);
        EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
    }
    EXPECT_TRUE(state.store.read([](const AppData& d) { return d.documents.empty(); }));
}

TEST_F(BillPaymentEndpoints, AStoredBillPaidBeforeModesKeepsItsPaymentAndStaysEditable) {
    // A bill written before payments were kept by mode: its payment_received
    // is what was paid on it, and a save that keeps it keeps the balance.
    Document old = sale({}, 0, "cust-a");
    old.payment_received = 1180;
    const Json stored = save(old);
    EXPECT_EQ(stored["balance_due"], 0.0);
    Document again = read_json<Document>(stored.dump());
    again.notes = "delivered";
    EXPECT_EQ(save(again)["payment_status"], "Paid");
}

}  // namespace
}  // namespace cq
