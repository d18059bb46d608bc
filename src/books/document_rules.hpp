// What a document must hold to be kept in the books, and what may happen to
// one already issued. Pure: the handlers turn the answers into refusals.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// The three statuses a document can have.
inline constexpr std::string_view kIssued = "Issued", kDraft = "Draft", kCancelled = "Cancelled";

// The advice given when an issued tax document would be erased.
inline constexpr std::string_view kCancelInstead = "An issued document cannot become a draft: cancel it instead";

// The first field of `doc` a return cannot use, as a message naming it: a
// `date` that is not a calendar date; a `due_date`, `ref_doc_date` or
// `trans_doc_date` that is neither empty nor a calendar date; a `status`
// other than "Issued", "Draft" or "Cancelled"; an issued sale invoice, credit
// note or debit note without lines; a negative `payment_received`. A field
// that holds what the stored version (`stored`, when there is one) holds is
// never refused, so documents of older stores stay editable.
std::optional<std::string> document_input_problem(const Document& doc, const Document* stored);

// A document that goes into the GST returns (sale invoice, credit note,
// debit note) and has been issued ("Issued" or "Cancelled"): it is
// cancelled, never erased nor turned back into a draft.
bool is_issued_tax_document(const Document& doc);

// Whether saving `saved` over `stored` would turn an issued tax document
// back into a draft.
bool reverts_to_draft(const Document& stored, const Document& saved);

}  // namespace cq
