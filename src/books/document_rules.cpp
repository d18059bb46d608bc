#include "books/document_rules.hpp"

#include "gst_engine/doc_types.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "store/calendar_date.hpp"

namespace cq {

std::optional<std::string> document_input_problem(const Document& doc, const Document* stored) {
    auto changed = [&](auto Document::*field) { return stored == nullptr || doc.*field != stored->*field; };

    struct DateField {
        std::string_view name;
        std::string Document::*member;
        bool may_be_empty;
    };
    const DateField dates[] = {{"date", &Document::date, false},
                               {"due_date", &Document::due_date, true},
                               {"ref_doc_date", &Document::ref_doc_date, true},
                               {"trans_doc_date", &Document::trans_doc_date, true}};
    for (const DateField& f : dates) {
        const std::string& value = doc.*f.member;
        if (!changed(f.member) || (f.may_be_empty && value.empty()) || is_calendar_date(value)) continue;
        return std::string(f.name) + " must be a calendar date written YYYY-MM-DD, not \"" + value + "\"";
    }
    if (changed(&Document::status) && doc.status != kIssued && doc.status != kDraft && doc.status != kCancelled)
        return "status must be \"Issued\", \"Draft\" or \"Cancelled\", not \"" + doc.status + "\"";
    const DocType* type = find_doc_type(doc.doc_type);
    if (type && type->gst_number && doc.status == kIssued && doc.items.empty() &&
        (stored == nullptr || stored->status != kIssued || !stored->items.empty()))
        return "An issued " + std::string(type->name) + " needs at least one line";
    if (is_payment_type(doc.doc_type) && doc.payment_received < 0 && changed(&Document::payment_received))
        return std::string("payment_received must not be negative");
    if (auto problem = saved_gstin_problem(doc.customer_gstin, stored ? &stored->customer_gstin : nullptr))
        return problem;
    return std::nullopt;
}

bool is_issued_tax_document(const Document& doc) {
    const DocType* type = find_doc_type(doc.doc_type);
    return type && type->gst_number && (doc.status == kIssued || doc.status == kCancelled);
}

bool reverts_to_draft(const Document& stored, const Document& saved) {
    return is_issued_tax_document(stored) && saved.status == kDraft;
}

}  // namespace cq
