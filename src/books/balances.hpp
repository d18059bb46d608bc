// Money owed and paid: which documents are bills, which settle or adjust
// them, and what a bill still asks for. Pure rules over the store's records;
// the books index (books_index.hpp) applies them to every document at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/calendar_date.hpp"
#include "store/money_bounds.hpp"
#include "store/records.hpp"

namespace cq {

class BooksIndex;

// Receivable: what customers owe us. Payable: what we owe suppliers.
enum class Side { receivable, payable };

// An issued document: drafts and cancelled documents owe and pay nothing.
bool counts_in_books(const Document& d);
bool counts_in_books(std::string_view status);

// The side whose bills a document of this type is (sale invoices and debit
// notes: receivable; purchase bills and suppliers' debit notes: payable), or
// nullopt. A debit note names a bill it raises, or stands as a bill itself.
std::optional<Side> bill_side(std::string_view doc_type);
// The side whose bills a payment type settles (receipts: receivable,
// payments: payable), or nullopt for anything that is not a payment.
std::optional<Side> payment_side(std::string_view doc_type);
// The side a document of this type appears on in a party's books at all
// (bills, payments, credit notes, suppliers' credit notes), or nullopt.
std::optional<Side> books_side(std::string_view doc_type);

// Two documents name the same party: the same customer/supplier id when both
// have one, else the same name regardless of ASCII case and outer spaces.
bool same_party(const Document& a, const Document& b);
bool same_party(const OptString& id_a, std::string_view name_a, const OptString& id_b, std::string_view name_b);
// A key grouping a party's documents: "id:<id>" or "name:<lower-case name>".
std::string party_key(const Document& d);
std::string party_key_of_name(std::string_view name);

// A credit note (lowers) or debit note (raises) that adjusts a bill: our
// notes a sale invoice, a supplier's notes its purchase bill; issued, of the
// same company and party, its ref_doc_no the bill's number.
bool adjusts(const Document& note, const Document& invoice, std::string_view note_company,
             std::string_view invoice_company);
// The same rule on what it looks at: the note's type, status and reference,
// the invoice's type and number, both companies and parties.
struct NoteView {
    std::string_view doc_type, status, ref_doc_no, company, name;
    const OptString& customer_id;
};
struct InvoiceView {
    std::string_view doc_type, number, company, name;
    const OptString& customer_id;
};
bool adjusts(const NoteView& note, const InvoiceView& invoice);

// What a bill stands at, in paise.
struct BillFigures {
    std::int64_t total = 0;     // grand total
    std::int64_t paid = 0;      // paid on the bill itself (bill_payments.hpp) and settled by receipts
    std::int64_t credited = 0;  // credit notes naming it
    std::int64_t debited = 0;   // debit notes naming it
    std::int64_t balance() const { return total + debited - credited - paid; }
    bool operator==(const BillFigures&) const = default;
};

// "Paid", "Partly paid", "Overdue" (nothing paid and past due_date on
// `today`) or "Unpaid".
std::string payment_status(const BillFigures& f, std::string_view due_date, std::string_view today);

// A bill's figures from the whole store, leaving out the settlements of the
// payment `leave_out` (the one being saved). Scans the store: for checks at
// save time; answers come from the books index.
BillFigures bill_figures(const Document& bill, const AppData& data, std::string_view leave_out = {});

// Why the settlements of a receipt or payment being saved cannot stand (the
// message names the bill), or nullopt. A cancelled payment settles nothing
// and is not checked. The second form finds the bills and their figures in
// the books index of `data` instead of scanning the store.
std::optional<std::string> settlement_problem(const Document& payment, const AppData& data);
std::optional<std::string> settlement_problem(const Document& payment, const AppData& data, const BooksIndex& books);

}  // namespace cq

namespace cq {

// Inserts `members` before the closing brace of a JSON object's text.
void append_members(std::string& object_text, std::string_view members);

}  // namespace cq
