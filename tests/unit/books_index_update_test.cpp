// The books index kept up save by save must say what an index built afresh
// over the same documents says: random runs of new invoices, bills, notes
// and payments, edits of any of their fields and removals now and then,
// compared after every step, and never built over again.
#include <gtest/gtest.h>

#include <random>

#include "books/books_index.hpp"

namespace cq {
namespace {

Document make(std::mt19937& rng, std::size_t serial, const AppData& data) {
    static const char* kTypes[] = {"sale_invoice",    "sale_invoice",         "purchase_invoice",   "credit_note",
                                   "debit_note",      "inward_payment",       "outward_payment",    "purchase_invoice",
                                   "outward_payment", "supplier_credit_note", "supplier_debit_note"};
    Document d = record_defaults<Document>();
    d.id = "doc-" + std::to_string(serial);
    d.doc_type = kTypes[rng() % std::size(kTypes)];
    const bool purchase = d.doc_type == "purchase_invoice" || d.doc_type == "outward_payment" ||
                          d.doc_type == "supplier_credit_note" || d.doc_type == "supplier_debit_note";
    const int who = static_cast<int>(rng() % 2);
    d.customer_id = purchase ? "sup-c" : (who == 0 ? "cust-a" : "cust-b");
    d.customer_name = purchase ? "Chetan Mills" : (who == 0 ? "Asha Traders" : "Bharat Stores");
    d.company_id = rng() % 5 == 0 ? "comp-2" : "comp-1";
    d.date = "2025-04-" + std::string(rng() % 2 ? "1" : "2") + std::to_string(rng() % 10);
    d.due_date = "2025-05-01";
    const int status = static_cast<int>(rng() % 10);
    d.status = status == 0 ? "Draft" : status == 1 ? "Cancelled" : "Issued";
    d.grand_total = static_cast<double>(100 + rng() % 900);
    // Numbers repeat now and then, and notes name numbers that come later.
    d.invoice_number = "N-" + std::to_string(rng() % (serial + 3));
    if (d.doc_type == "sale_invoice" && rng() % 4 == 0) d.payment_received = 50;
    if (d.doc_type == "credit_note" || d.doc_type == "debit_note") {
        d.ref_doc_no = "N-" + std::to_string(rng() % (serial + 3));
        d.customer_id = "cust-a";
        d.customer_name = "Asha Traders";
    }
    // A supplier's notes name the supplier's bill numbers.
    if (d.doc_type == "supplier_credit_note" || d.doc_type == "supplier_debit_note")
        d.ref_doc_no = "N-" + std::to_string(rng() % (serial + 3));
    if (d.doc_type == "inward_payment" || d.doc_type == "outward_payment") {
        d.payment_received = d.grand_total;
        for (int k = 0; k < 2 && !data.documents.empty(); ++k) {
            const Document& bill = data.documents[rng() % data.documents.size()];
            d.settlements.push_back(Settlement{bill.id, static_cast<double>(1 + rng() % 200)});
        }
    }
    return d;
}

void expect_same(const BooksIndex& kept, const AppData& data, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const BooksIndex fresh(data);
    ASSERT_EQ(kept.entries(), fresh.entries());
    for (std::uint32_t i = 0; i < data.documents.size(); ++i) {
        const std::string& id = data.documents[i].id;
        EXPECT_EQ(kept.balance_members(id, "2025-04-20"), fresh.balance_members(id, "2025-04-20")) << id;
        EXPECT_EQ(kept.on_account(i), fresh.on_account(i)) << id;
        EXPECT_EQ(kept.day_of(i), fresh.day_of(i)) << id;
        const BillFigures* a = kept.figures(id);
        const BillFigures* b = fresh.figures(id);
        ASSERT_EQ(a == nullptr, b == nullptr) << id;
        if (a) EXPECT_EQ(*a, *b) << id;
        if (a) EXPECT_EQ(kept.figures_on(i, 20289), fresh.figures_on(i, 20289)) << id;  // mid-April 2025
    }
    for (const char* company : {"comp-1", "comp-2"})
        for (Side side : {Side::receivable, Side::payable}) {
            const auto* a = kept.parties(company, side);
            const auto* b = fresh.parties(company, side);
            ASSERT_EQ(a == nullptr, b == nullptr) << company;
            if (a) EXPECT_EQ(*a, *b) << company;
        }
}

// An edit of one field a stored document's place in the books hangs on.
void edit(std::mt19937& rng, Document& d, const AppData& data) {
    switch (rng() % 9) {
        case 0: d.status = rng() % 3 == 0 ? "Issued" : rng() % 2 ? "Cancelled" : "Draft"; break;
        case 1: d.date = "2025-04-0" + std::to_string(1 + rng() % 9); break;
        case 2: d.grand_total = static_cast<double>(100 + rng() % 900); break;
        case 3:
            d.customer_id = rng() % 2 ? "cust-a" : "cust-b";
            d.customer_name = d.customer_id == "cust-a" ? "Asha Traders" : "Bharat Stores";
            break;
        case 4: d.invoice_number = "N-" + std::to_string(rng() % (data.documents.size() + 3)); break;
        case 5: d.ref_doc_no = "N-" + std::to_string(rng() % (data.documents.size() + 3)); break;
        case 6:
            d.settlements.clear();
            if (rng() % 3 != 0)
                d.settlements.push_back(
                    Settlement{data.documents[rng() % data.documents.size()].id, static_cast<double>(1 + rng() % 200)});
            break;
        case 7: d.company_id = d.company_id == "comp-1" ? "" : "comp-1"; break;
        default: {
            static const char* kTypes[] = {"sale_invoice",     "debit_note",           "credit_note",
                                           "inward_payment",   "supplier_credit_note", "supplier_debit_note",
                                           "purchase_invoice", "outward_payment"};
            d.doc_type = kTypes[rng() % std::size(kTypes)];
        }
    }
}

TEST(BooksIndexUpdate, KeptSaveBySaveEqualsBuiltAfresh) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        AppData data{};
        data.profile = record_defaults<Profile>();
        data.profile.id = "comp-1";
        data.active_company_id = "comp-1";
        BooksIndex kept(data);
        std::size_t serial = 0;
        for (int step = 0; step < 120; ++step) {
            std::set<std::string, std::less<>> named;
            const int what = static_cast<int>(rng() % 20);
            const std::size_t builds = kept.full_builds();
            std::vector<std::size_t> dropped;
            if (what == 0 && !data.documents.empty()) {
                Document& d = data.documents[rng() % data.documents.size()];  // cancelled in place
                d.status = "Cancelled";
                named.insert(d.id);
            } else if (what == 1 && !data.documents.empty()) {
                for (int k = 0; k < 1 + static_cast<int>(rng() % 2) && !data.documents.empty(); ++k) {
                    const auto at = rng() % data.documents.size();  // removed, one or two in a write
                    named.insert(data.documents[at].id);
                    data.documents.erase(data.documents.begin() + static_cast<std::ptrdiff_t>(at));
                    dropped.push_back(at);
                }
            } else if (what < 8 && !data.documents.empty()) {
                for (int k = 0; k < 1 + (what == 2); ++k) {  // two edits in one write now and then
                    Document& d = data.documents[rng() % data.documents.size()];
                    edit(rng, d, data);
                    named.insert(d.id);
                }
            } else {
                const int count = what == 8 ? 2 : 1;  // two saved by one write now and then
                for (int k = 0; k < count; ++k) {
                    data.documents.push_back(make(rng, ++serial, data));
                    named.insert(data.documents.back().id);
                }
            }
            kept.update_named(data, named, dropped);
            expect_same(kept, data, step);
            EXPECT_EQ(kept.full_builds(), builds) << "step " << step;
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace cq
