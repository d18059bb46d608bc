#include "gst_engine/address.hpp"

#include <algorithm>

#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"

namespace cq {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_state_code(std::string_view code) {
    return code.empty() || (code.size() == 2 && is_digit(code[0]) && is_digit(code[1]));
}

std::optional<std::string> address_problem(std::string_view which, const DocumentAddress& a) {
    const std::string field(which);
    if (auto problem = pin_code_problem(field + ".pin_code", a.pin_code)) return problem;
    if (!is_state_code(a.state_code))
        return field + ".state_code must be a two-digit state code, not \"" + a.state_code + "\"";
    return std::nullopt;
}

}  // namespace

bool is_pin_code(std::string_view pin) {
    return pin.size() == 6 && pin[0] != '0' && std::all_of(pin.begin(), pin.end(), is_digit);
}

std::optional<std::string> pin_code_problem(std::string_view field, std::string_view pin) {
    if (pin.empty() || is_pin_code(pin)) return std::nullopt;
    return std::string(field) + " must be 6 digits not starting with 0, not \"" + std::string(pin) + "\"";
}

bool names_recipient_address(const Document& doc) {
    return doc.doc_type == "sale_invoice" && !has_gstin_form(trimmed_upper(doc.customer_gstin)) &&
           doc.total_taxable >= kUnregisteredAddressValue;
}

bool is_set(const DocumentAddress& a) {
    return !(a.name.empty() && a.gstin.empty() && a.address.empty() && a.city.empty() && a.pin_code.empty() &&
             a.state_code.empty());
}

std::optional<std::string> document_address_problem(const Document& doc) {
    if (auto problem = address_problem("ship_to", doc.ship_to)) return problem;
    if (auto problem = address_problem("dispatch_from", doc.dispatch_from)) return problem;
    if (auto problem = gstin_problem(doc.ship_to.gstin)) return "ship_to: " + *problem;
    if (!doc.dispatch_from.gstin.empty())
        return std::string("dispatch_from has no GSTIN of its own: goods are dispatched under the company's");
    return std::nullopt;
}

}  // namespace cq
