#include "books/balances.hpp"

#include "books/books_index.hpp"
#include "gst_engine/bill_payments.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "gst_engine/doc_types.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool has_id(const OptString& id) { return id && !id->empty(); }

std::string money(std::int64_t paise) {
    const std::int64_t abs = paise < 0 ? -paise : paise;
    std::string cents = std::to_string(abs % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return std::string(paise < 0 ? "-" : "") + std::to_string(abs / 100) + "." + cents;
}

std::string bill_name(const Document& bill) {
    return doc_type_name(bill.doc_type) + " " + (bill.invoice_number.empty() ? bill.id : bill.invoice_number);
}

}  // namespace

bool counts_in_books(std::string_view status) { return status != "Draft" && status != "Cancelled"; }
bool counts_in_books(const Document& d) { return counts_in_books(d.status); }

std::optional<Side> bill_side(std::string_view t) {
    if (t == "sale_invoice" || t == "debit_note") return Side::receivable;
    if (t == "purchase_invoice" || t == "supplier_debit_note") return Side::payable;
    return std::nullopt;
}

std::optional<Side> payment_side(std::string_view t) {
    if (t == "inward_payment") return Side::receivable;
    if (t == "outward_payment") return Side::payable;
    return std::nullopt;
}

std::optional<Side> books_side(std::string_view t) {
    if (auto s = bill_side(t)) return s;
    if (auto s = payment_side(t)) return s;
    if (t == "credit_note") return Side::receivable;
    if (t == "supplier_credit_note") return Side::payable;
    return std::nullopt;
}

bool same_party(const OptString& id_a, std::string_view name_a, const OptString& id_b, std::string_view name_b) {
    if (has_id(id_a) && has_id(id_b)) return *id_a == *id_b;
    return lower(trimmed(name_a)) == lower(trimmed(name_b));
}

bool same_party(const Document& a, const Document& b) {
    return same_party(a.customer_id, a.customer_name, b.customer_id, b.customer_name);
}

std::string party_key_of_name(std::string_view name) { return "name:" + lower(trimmed(name)); }

std::string party_key(const Document& d) {
    return has_id(d.customer_id) ? "id:" + *d.customer_id : party_key_of_name(d.customer_name);
}

bool adjusts(const NoteView& note, const InvoiceView& invoice) {
    const std::string_view bill_type = bill_type_adjusted(note.doc_type);
    return !bill_type.empty() && invoice.doc_type == bill_type && counts_in_books(note.status) &&
           !note.ref_doc_no.empty() && note.ref_doc_no == invoice.number && note.company == invoice.company &&
           same_party(note.customer_id, note.name, invoice.customer_id, invoice.name);
}

bool adjusts(const Document& note, const Document& invoice, std::string_view note_company,
             std::string_view invoice_company) {
    return adjusts(
        NoteView{note.doc_type, note.status, note.ref_doc_no, note_company, note.customer_name, note.customer_id},
        InvoiceView{invoice.doc_type, invoice.invoice_number, invoice_company, invoice.customer_name,
                    invoice.customer_id});
}

std::string payment_status(const BillFigures& f, std::string_view due_date, std::string_view today) {
    if (f.balance() <= 0) return "Paid";
    if (f.paid + f.credited > 0) return "Partly paid";
    if (is_calendar_date(due_date) && is_calendar_date(today) && due_date < today) return "Overdue";
    return "Unpaid";
}

BillFigures bill_figures(const Document& bill, const AppData& data, std::string_view leave_out) {
    BillFigures f;
    f.total = to_paise(bill.grand_total);
    f.paid = paid_on_bill(bill);
    const std::string_view company = company_of(bill, data);
    for (const Document& d : data.documents) {
        if (!counts_in_books(d) || d.id == bill.id) continue;
        if (payment_side(d.doc_type)) {
            if (d.id == leave_out) continue;
            for (const Settlement& s : d.settlements)
                if (s.document_id == bill.id) f.paid += to_paise(s.amount);
        } else if (adjusts(d, bill, company_of(d, data), company)) {
            (lowers_bill(d.doc_type) ? f.credited : f.debited) += to_paise(d.grand_total);
        }
    }
    return f;
}

namespace {

// The rules of settlement_problem, with the store's bills found by `find`
// (id -> document or null) and their figures, less the payment's own share
// as stored, by `figures`.
template <class Find, class Figures>
std::optional<std::string> settlement_problem_with(const Document& payment, const AppData& data, Find&& find,
                                                   Figures&& figures) {
    const std::optional<Side> side = payment_side(payment.doc_type);
    if (payment.settlements.empty() || payment.status == "Cancelled") return std::nullopt;
    if (!side) return "Only receipts and payments settle bills";
    const std::string_view company = company_of(payment, data);
    std::map<std::string, std::int64_t> per_bill;
    std::int64_t sum = 0;
    for (const Settlement& s : payment.settlements) {
        const Document* bill = find(s.document_id);
        if (bill == nullptr) return "Bill " + s.document_id + " does not exist";
        const std::string name = bill_name(*bill);
        if (bill_side(bill->doc_type) != side)
            return name + " cannot be settled by " + (side == Side::receivable ? "a receipt" : "a payment");
        if (company_of(*bill, data) != company) return name + " belongs to another company";
        if (!same_party(*bill, payment))
            return name + " is a bill of " + bill->customer_name + ", not of " + payment.customer_name;
        if (bill->status == "Draft") return name + " is a draft: issue it before settling it";
        if (bill->status == "Cancelled") return name + " is cancelled";
        const std::int64_t amount = to_paise(s.amount);
        if (!std::isfinite(s.amount) || amount <= 0) return name + ": the amount settled must be more than 0";
        std::int64_t& settled = per_bill[bill->id];
        settled += amount;
        const std::int64_t balance = figures(*bill).balance();
        if (settled > balance)
            return name + ": " + money(settled) + " is more than its balance of " + money(balance < 0 ? 0 : balance);
        sum += amount;
    }
    const std::int64_t paid = to_paise(payment.grand_total);
    if (sum > paid)
        return "The settlements add up to " + money(sum) + ", more than the " + money(paid) + " of this " +
               doc_type_name(payment.doc_type);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> settlement_problem(const Document& payment, const AppData& data) {
    return settlement_problem_with(
        payment, data,
        [&](std::string_view id) -> const Document* {
            for (const Document& d : data.documents)
                if (d.id == id) return &d;
            return nullptr;
        },
        [&](const Document& bill) { return bill_figures(bill, data, payment.id); });
}

std::optional<std::string> settlement_problem(const Document& payment, const AppData& data, const BooksIndex& books) {
    return settlement_problem_with(
        payment, data,
        [&](std::string_view id) -> const Document* {
            const auto at = books.position_of(id);
            return at && *at < data.documents.size() && data.documents[*at].id == id ? &data.documents[*at] : nullptr;
        },
        [&](const Document& bill) {
            if (auto figures = books.figures_leaving_out(bill.id, payment.id)) return *figures;
            return bill_figures(bill, data, payment.id);  // not a bill of the books (a note folded into an invoice)
        });
}

}  // namespace cq

namespace cq {

void append_members(std::string& object_text, std::string_view members) {
    if (members.empty() || object_text.empty() || object_text.back() != '}') return;
    object_text.pop_back();
    if (object_text.back() != '{') object_text += ',';
    object_text += members;
    object_text += '}';
}

}  // namespace cq
