#include <gtest/gtest.h>

#include <functional>

#include "books/balances.hpp"
#include "books/books_index.hpp"
#include "books/statements.hpp"

namespace cq {
namespace {

Party party(std::string id, std::string name, double opening = 0) {
    Party p = record_defaults<Party>();
    p.id = std::move(id);
    p.name = std::move(name);
    p.opening_balance = opening;
    return p;
}

// A small store: company comp-1 (active) and comp-2, customers Asha (cust-a,
// opening 500) and Bharat (cust-b), supplier Chetan (sup-c).
AppData books_store() {
    AppData d{};
    d.profile = record_defaults<Profile>();
    d.profile.id = "comp-1";
    Profile other = record_defaults<Profile>();
    other.id = "comp-2";
    d.companies = {d.profile, other};
    d.active_company_id = "comp-1";
    d.customers = {party("cust-a", "Asha Traders", 500), party("cust-b", "Bharat Stores")};
    d.suppliers = {party("sup-c", "Chetan Mills")};
    d.next_invoice_num = 1;
    return d;
}

Document document(std::string id, std::string type, std::string party_id, std::string number, std::string date,
                  double total) {
    Document d = record_defaults<Document>();
    d.id = std::move(id);
    d.doc_type = std::move(type);
    d.customer_id = party_id.empty() ? OptString{} : OptString(party_id);
    d.customer_name = party_id == "cust-a" ? "Asha Traders" : party_id == "cust-b" ? "Bharat Stores" : "Chetan Mills";
    d.invoice_number = std::move(number);
    d.date = std::move(date);
    d.status = "Issued";
    d.company_id = "comp-1";
    d.grand_total = total;
    return d;
}

Document receipt(std::string id, std::string party_id, std::string date, double amount, std::vector<Settlement> settles,
                 std::string type = "inward_payment") {
    Document d = document(std::move(id), std::move(type), std::move(party_id), "R", std::move(date), amount);
    d.payment_received = amount;
    d.settlements = std::move(settles);
    return d;
}

Document note(std::string id, std::string type, std::string ref, std::string date, double total) {
    Document d = document(std::move(id), std::move(type), "cust-a", "N-" + ref, std::move(date), total);
    d.ref_doc_no = std::move(ref);
    return d;
}

Document& doc(AppData& d, std::string_view id) {
    for (Document& x : d.documents)
        if (x.id == id) return x;
    throw std::runtime_error("no document " + std::string(id));
}

TEST(Books, SettlementRefusalsNameTheBill) {
    AppData d = books_store();
    Document other_company = document("inv-oc", "sale_invoice", "cust-a", "INV-9", "2026-05-01", 100);
    other_company.company_id = "comp-2";
    Document draft = document("inv-dr", "sale_invoice", "cust-a", "", "2026-05-01", 100);
    draft.status = "Draft";
    Document cancelled = document("inv-cx", "sale_invoice", "cust-a", "INV-7", "2026-05-01", 100);
    cancelled.status = "Cancelled";
    d.documents = {
        document("inv-1", "sale_invoice", "cust-a", "INV-1", "2026-05-01", 16992),
        document("inv-2", "sale_invoice", "cust-b", "INV-2", "2026-05-01", 500),
        document("bill-1", "purchase_invoice", "sup-c", "S-77", "2026-05-01", 800),
        other_company,
        draft,
        cancelled,
        receipt("rcp-0", "cust-a", "2026-05-02", 16000, {{"inv-1", 16000}}),
    };
    struct Case {
        Document payment;
        const char* problem;  // nullptr: accepted
    };
    const Case cases[] = {
        {receipt("r", "cust-a", "2026-06-01", 992, {{"inv-1", 992}}), nullptr},
        {receipt("r", "cust-a", "2026-06-01", 993, {{"inv-1", 993}}),
         "Sale Invoice INV-1: 993.00 is more than its balance of 992.00"},
        {receipt("r", "cust-a", "2026-06-01", 992, {{"inv-1", 500}, {"inv-1", 493}}),
         "Sale Invoice INV-1: 993.00 is more than"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-2", 100}}), "Sale Invoice INV-2 is a bill of Bharat Stores"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-oc", 100}}), "Sale Invoice INV-9 belongs to another company"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-dr", 100}}), "Sale Invoice inv-dr is a draft"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-cx", 100}}), "Sale Invoice INV-7 is cancelled"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-1", 0}}),
         "Sale Invoice INV-1: the amount settled must be more than 0"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"inv-1", -5}}),
         "Sale Invoice INV-1: the amount settled must be more than 0"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"nope", 5}}), "Bill nope does not exist"},
        {receipt("r", "cust-a", "2026-06-01", 100, {{"bill-1", 5}}),
         "Purchase Invoice S-77 cannot be settled by a receipt"},
        {receipt("r", "cust-a", "2026-06-01", 500, {{"inv-1", 600}}),
         "The settlements add up to 600.00, more than the 500.00"},
        {receipt("p", "sup-c", "2026-06-01", 800, {{"bill-1", 800}}, "outward_payment"), nullptr},
        {receipt("p", "sup-c", "2026-06-01", 100, {{"inv-1", 100}}, "outward_payment"),
         "Sale Invoice INV-1 cannot be settled by a payment"},
        // Editing the receipt that holds 16000 may settle all of it again.
        {receipt("rcp-0", "cust-a", "2026-05-02", 16992, {{"inv-1", 16992}}), nullptr},
    };
    // The same verdicts from a scan of the store and from the books index.
    const BooksIndex books(d);
    for (const bool indexed : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(indexed ? "books index" : "scan");
            const std::optional<std::string> problem =
                indexed ? settlement_problem(c.payment, d, books) : settlement_problem(c.payment, d);
            if (c.problem == nullptr) {
                EXPECT_FALSE(problem) << *problem;
            } else {
                ASSERT_TRUE(problem) << c.problem;
                EXPECT_TRUE(problem->starts_with(c.problem)) << *problem;
            }
        }
    // A cancelled receipt settles nothing and is not checked.
    Document cancelled_receipt = receipt("r", "cust-a", "2026-06-01", 1, {{"inv-1", 99999}});
    cancelled_receipt.status = "Cancelled";
    EXPECT_FALSE(settlement_problem(cancelled_receipt, d));
    EXPECT_FALSE(settlement_problem(cancelled_receipt, d, books));
}

TEST(Books, BalanceFollowsReceiptsNotesAndCancellations) {
    AppData d = books_store();
    d.documents = {document("inv-1", "sale_invoice", "cust-a", "INV-1", "2026-05-01", 16992)};
    d.documents[0].payment_received = 992;  // paid on the invoice itself
    d.documents[0].due_date = "2026-05-31";
    BooksIndex books(d);
    struct Step {
        std::function<void(AppData&)> change;
        double paid, balance;
        const char* status;
    };
    const Step steps[] = {
        {[](AppData&) {}, 992, 16000, "Partly paid"},
        {[](AppData& x) {
             x.documents.push_back(receipt("r1", "cust-a", "2026-06-01", 10000, {{"inv-1", 10000}}));
         },
         10992, 6000, "Partly paid"},
        {[](AppData& x) { x.documents.push_back(note("cn1", "credit_note", "INV-1", "2026-06-02", 1000)); }, 10992,
         5000, "Partly paid"},
        {[](AppData& x) { x.documents.push_back(note("dn1", "debit_note", "INV-1", "2026-06-03", 300)); }, 10992, 5300,
         "Partly paid"},
        {[](AppData& x) { doc(x, "r1").status = "Cancelled"; }, 992, 15300, "Partly paid"},
        {[](AppData& x) { doc(x, "inv-1").payment_received = 0; }, 0, 16292, "Partly paid"},  // the credit note
        {[](AppData& x) { std::erase_if(x.documents, [](const Document& y) { return y.id == "cn1"; }); }, 0, 17292,
         "Overdue"},
        {[](AppData& x) {
             x.documents.push_back(receipt("r2", "cust-a", "2026-07-01", 17292, {{"inv-1", 17292}}));
         },
         17292, 0, "Paid"},
        {[](AppData& x) { std::erase_if(x.documents, [](const Document& y) { return y.id == "r2"; }); }, 0, 17292,
         "Overdue"},
        // Covered by credit notes alone: settled, not part paid.
        {[](AppData& x) { x.documents.push_back(note("cn2", "credit_note", "INV-1", "2026-07-02", 10000)); }, 0, 7292,
         "Partly paid"},
        {[](AppData& x) { x.documents.push_back(note("cn3", "credit_note", "INV-1", "2026-07-03", 7292)); }, 0, 0,
         "Paid"},
        // What was paid on the bill itself, by mode, counts as its payment_received did.
        {[](AppData& x) {
             std::erase_if(x.documents, [](const Document& y) { return y.id == "cn3"; });
             doc(x, "inv-1").payments = {{"cash", 5000, ""}, {"upi", 2292, "UTR9"}};
         },
         7292, 0, "Paid"},
        {[](AppData& x) { doc(x, "inv-1").payments.pop_back(); }, 5000, 2292, "Partly paid"},
        {[](AppData& x) {
             std::erase_if(x.documents, [](const Document& y) { return y.id == "cn2"; });
             doc(x, "inv-1").payments.clear();
         },
         0, 17292, "Overdue"},
    };
    int n = 0;
    for (const Step& s : steps) {
        s.change(d);
        books.update(d);
        const BillFigures* f = books.figures("inv-1");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->paid, to_paise(s.paid)) << "step " << n;
        EXPECT_EQ(f->balance(), to_paise(s.balance)) << "step " << n;
        EXPECT_EQ(payment_status(*f, "2026-05-31", "2026-08-01"), s.status) << "step " << n;
        // The scan used at save time agrees with the index.
        EXPECT_EQ(bill_figures(doc(d, "inv-1"), d), *f) << "step " << n;
        ++n;
    }
    // The debit note that raised the invoice is not a bill of its own.
    EXPECT_EQ(books.figures("dn1"), nullptr);
    EXPECT_EQ(books.balance_members("dn1", "2026-08-01"),
              "\"amount_paid\":0.0,\"balance_due\":0.0,\"payment_status\":\"\"");
    EXPECT_EQ(books.balance_members("inv-1", "2026-08-01"),
              "\"amount_paid\":0.0,\"balance_due\":17292.0,\"payment_status\":\"Overdue\"");
    EXPECT_EQ(books.balance_members("r1", "2026-08-01"), "");
}

TEST(Books, PaymentStatusOfAFreshBill) {
    struct Case {
        BillFigures f;
        const char* due;
        const char* status;
    };
    const Case cases[] = {
        {{1000, 0, 0, 0}, "2026-06-30", "Unpaid"},
        {{1000, 0, 0, 0}, "2026-05-31", "Overdue"},
        {{1000, 0, 0, 0}, "", "Unpaid"},
        {{1000, 1, 0, 0}, "2026-05-31", "Partly paid"},
        {{1000, 0, 1000, 0}, "2026-05-31", "Paid"},
        {{1000, 1200, 0, 0}, "2026-05-31", "Paid"},
        {{1000, 0, 0, 0}, "2026-06-15", "Unpaid"},  // due today is not overdue yet
    };
    for (const Case& c : cases) EXPECT_EQ(payment_status(c.f, c.due, "2026-06-15"), c.status) << c.due;
}

TEST(Books, OutstandingAgesBillsByDueDate) {
    AppData d = books_store();
    auto bill = [](std::string id, std::string party_id, std::string date, std::string due, double total) {
        Document b = document(id, "sale_invoice", std::move(party_id), "INV-" + id, std::move(date), total);
        b.due_date = std::move(due);
        return b;
    };
    Document draft = bill("dr", "cust-b", "2026-06-01", "2026-06-01", 777);
    draft.status = "Draft";
    Document elsewhere = bill("oc", "cust-b", "2026-06-01", "2026-06-01", 999);
    elsewhere.company_id = "comp-2";
    d.documents = {
        bill("1", "cust-a", "2026-01-01", "2026-02-01", 1000),  // 150 days past due on 2026-07-01
        bill("2", "cust-a", "2026-04-01", "2026-04-15", 2000),  // 77
        bill("3", "cust-a", "2026-05-01", "", 3000),            // no due date: 61 from its date
        bill("4", "cust-a", "2026-06-01", "2026-06-10", 4000),  // 21
        bill("5", "cust-b", "2026-06-20", "2026-07-20", 600),   // not due yet
        bill("6", "cust-b", "2026-07-05", "2026-07-05", 5000),  // after as_of
        draft,
        elsewhere,
        receipt("r1", "cust-a", "2026-06-15", 2500, {{"2", 2000}}),  // 500 on account
        receipt("r2", "cust-b", "2026-06-25", 600, {{"5", 600}}),
    };
    BooksIndex books(d);
    const auto out = outstanding(d, books, "comp-1", {Side::receivable, "2026-07-01"});
    // Asha: opening 500 + 1000 in 90+, 3000 in 61-90, 4000 in 0-30; the 500 on
    // account lowers the oldest first.
    ASSERT_EQ(out["parties"].size(), 1u);  // Bharat's only bill due is paid, the later one not yet made
    const auto& asha = out["parties"][0];
    EXPECT_EQ(asha["name"], "Asha Traders");
    EXPECT_EQ(asha["customer_id"], "cust-a");
    EXPECT_EQ(asha["balance"].get<double>(), 8000.0);
    EXPECT_EQ(asha["buckets"]["90+"].get<double>(), 1000.0);
    EXPECT_EQ(asha["buckets"]["61-90"].get<double>(), 3000.0);
    EXPECT_EQ(asha["buckets"]["31-60"].get<double>(), 0.0);
    EXPECT_EQ(asha["buckets"]["0-30"].get<double>(), 4000.0);
    ASSERT_EQ(asha["documents"].size(), 3u);
    EXPECT_EQ(asha["documents"][0]["invoice_number"], "INV-1");
    EXPECT_EQ(asha["documents"][0]["days_overdue"], 150);
    EXPECT_EQ(asha["open_bills"], 3);
    EXPECT_EQ(asha["most_days_overdue"], 150);
    EXPECT_EQ(out["total"].get<double>(), 8000.0);

    // One party, without the lists of bills.
    OutstandingQuery only{Side::receivable, "2026-07-10", "id:cust-b", false};
    const auto bharat = outstanding(d, books, "comp-1", only);
    ASSERT_EQ(bharat["parties"].size(), 1u);
    EXPECT_EQ(bharat["parties"][0]["balance"].get<double>(), 5000.0);
    EXPECT_FALSE(bharat["parties"][0].contains("documents"));

    // Before the receipts were made, bill 2 was open and Bharat owed nothing yet.
    const auto earlier = outstanding(d, books, "comp-1", {Side::receivable, "2026-06-10"});
    EXPECT_EQ(earlier["parties"][0]["balance"].get<double>(), 500.0 + 1000 + 2000 + 3000 + 4000);
    EXPECT_EQ(earlier["parties"].size(), 1u);

    // A later day with Bharat's unpaid bill.
    const auto later = outstanding(d, books, "comp-1", {Side::receivable, "2026-07-10"});
    EXPECT_EQ(later["parties"].size(), 2u);
    EXPECT_EQ(later["total"].get<double>(), 13000.0);

    // Payables: nothing but what suppliers are owed.
    EXPECT_EQ(outstanding(d, books, "comp-1", {Side::payable, "2026-07-01"})["parties"].size(), 0u);
    // A company with no documents still shows opening balances.
    const auto other = outstanding(d, books, "comp-2", {Side::receivable, "2026-07-01"});
    EXPECT_EQ(other["total"].get<double>(), 999.0 + 500.0);
}

TEST(Books, LedgerRunsFromOpeningToClosing) {
    AppData d = books_store();
    Document own_payment = document("i2", "sale_invoice", "cust-a", "INV-2", "2026-06-05", 2000);
    own_payment.payment_received = 500;
    d.documents = {
        document("i1", "sale_invoice", "cust-a", "INV-1", "2026-05-01", 1000),
        own_payment,
        receipt("r1", "cust-a", "2026-06-10", 800, {{"i1", 800}}),
        note("c1", "credit_note", "INV-2", "2026-06-12", 100),
        document("i3", "sale_invoice", "cust-a", "INV-3", "2026-07-02", 50),
        document("b1", "purchase_invoice", "sup-c", "S-1", "2026-06-01", 3000),
        receipt("p1", "sup-c", "2026-06-20", 1000, {{"b1", 1000}}, "outward_payment"),
    };
    BooksIndex books(d);
    const auto all = ledger(d, books, "comp-1", {Side::receivable, "cust-a", ""}, "", "");
    EXPECT_EQ(all["opening"].get<double>(), 500.0);
    struct Row {
        const char* number;
        double debit, credit, balance;
    };
    const Row rows[] = {
        {"INV-1", 1000, 0, 1500}, {"INV-2", 2000, 0, 3500},  {"INV-2", 0, 500, 3000},
        {"R", 0, 800, 2200},      {"N-INV-2", 0, 100, 2100}, {"INV-3", 50, 0, 2150},
    };
    ASSERT_EQ(all["entries"].size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& e = all["entries"][i];
        EXPECT_EQ(e["number"], rows[i].number) << i;
        EXPECT_EQ(e["debit"].get<double>(), rows[i].debit) << i;
        EXPECT_EQ(e["credit"].get<double>(), rows[i].credit) << i;
        EXPECT_EQ(e["balance"].get<double>(), rows[i].balance) << i;
    }
    EXPECT_EQ(all["closing"].get<double>(), 2150.0);

    // A period: what came before is in the opening, what comes after is left out.
    const auto june = ledger(d, books, "comp-1", {Side::receivable, "cust-a", ""}, "2026-06-01", "2026-06-30");
    EXPECT_EQ(june["opening"].get<double>(), 1500.0);
    EXPECT_EQ(june["entries"].size(), 4u);
    EXPECT_EQ(june["closing"].get<double>(), 2100.0);

    // A supplier: bills are credits, payments debits, the balance what we owe.
    const auto chetan = ledger(d, books, "comp-1", {Side::payable, "sup-c", ""}, "", "");
    ASSERT_EQ(chetan["entries"].size(), 2u);
    EXPECT_EQ(chetan["entries"][0]["credit"].get<double>(), 3000.0);
    EXPECT_EQ(chetan["entries"][1]["debit"].get<double>(), 1000.0);
    EXPECT_EQ(chetan["closing"].get<double>(), 2000.0);

    // A party typed by hand is found by name, in any case.
    Document walk_in = document("w1", "sale_invoice", "", "INV-4", "2026-06-01", 70);
    walk_in.customer_name = "Walk-in Buyer";
    d.documents.push_back(walk_in);
    books.update(d);
    const auto by_name = ledger(d, books, "comp-1", {Side::receivable, "", "  walk-in BUYER"}, "", "");
    EXPECT_EQ(by_name["party"]["name"], "Walk-in Buyer");
    EXPECT_EQ(by_name["closing"].get<double>(), 70.0);
}

TEST(Books, AgeBucketsAndDays) {
    EXPECT_EQ(age_bucket(-5), "0-30");
    EXPECT_EQ(age_bucket(30), "0-30");
    EXPECT_EQ(age_bucket(31), "31-60");
    EXPECT_EQ(age_bucket(90), "61-90");
    EXPECT_EQ(age_bucket(91), "90+");
    EXPECT_EQ(*day_number("1970-01-01"), 0);
    EXPECT_EQ(*day_number("2024-03-01") - *day_number("2024-02-28"), 2);  // a leap year
    EXPECT_EQ(*day_number("2026-03-01") - *day_number("2026-02-28"), 1);
    EXPECT_FALSE(day_number("2026-13-01"));
}

}  // namespace
}  // namespace cq
