#include "gst_engine/numbering.hpp"

#include <limits>

#include "gst_engine/doc_types.hpp"

namespace cq {

std::string number_text(std::string_view prefix, std::uint64_t counter) {
    std::string digits = std::to_string(counter);
    std::string out(prefix);
    if (digits.size() < 4) out.append(4 - digits.size(), '0');
    out += digits;
    return out;
}

std::string preview_number(std::string_view doc_type, const AppData& data) {
    return number_text(prefix_of(doc_type, data.profile), data.next_invoice_num);
}

NumberOutcome assign_number(Document& doc, AppData& data, bool is_new) {
    NumberOutcome outcome = NumberOutcome::kept;
    if (doc.invoice_number.empty()) outcome = NumberOutcome::assigned;
    else if (is_new && doc.invoice_number == preview_number(doc.doc_type, data))
        outcome = NumberOutcome::consumed;
    if (outcome == NumberOutcome::kept) return outcome;

    // Wrapping to 0 would hand out numbers again.
    if (data.next_invoice_num == std::numeric_limits<std::uint64_t>::max())
        return NumberOutcome::exhausted;
    if (outcome == NumberOutcome::assigned) doc.invoice_number = preview_number(doc.doc_type, data);
    ++data.next_invoice_num;
    return outcome;
}

}  // namespace cq
