#include "books/document_rules.hpp"

#include <chrono>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/gstin.hpp"

namespace cq {
namespace {

// The digits of text[from, from + count) as a number; nullopt when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool is_payment(std::string_view doc_type) { return doc_type == "inward_payment" || doc_type == "outward_payment"; }

}  // namespace

bool is_calendar_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const auto y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (!y || !m || !d || *y == 0) return false;
    using namespace std::chrono;
    return year_month_day{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}}.ok();
}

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
    if (is_payment(doc.doc_type) && doc.payment_received < 0 && changed(&Document::payment_received))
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
