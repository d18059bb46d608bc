// Postal addresses on parties, companies and documents: the PIN code every
// one of them may carry, and the addresses a document names besides its
// party's (delivery and dispatch).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// A PIN code is six ASCII digits, the first of them 1 to 9 (the postal
// zones); empty means none given. Nothing else is taken: no spaces, no
// fewer or more digits.
bool is_pin_code(std::string_view pin);

// "pin_code must be 6 digits not starting with 0, not \"01100\"", with the
// field named as given (`ship_to.pin_code`); nullopt for a valid or empty PIN.
std::optional<std::string> pin_code_problem(std::string_view field, std::string_view pin);

// Whether the address holds anything at all.
bool is_set(const DocumentAddress& address);

// The first field of a document's `ship_to` or `dispatch_from` that no
// address can hold: a PIN code (pin_code_problem), a state code that is not
// two digits, a ship-to GSTIN that is not one (gstin_problem), or a GSTIN on
// the dispatch address (it is the company's own).
std::optional<std::string> document_address_problem(const Document& doc);

// The taxable value from which an invoice to an unregistered recipient
// names the recipient's address and state and the address of delivery.
inline constexpr double kUnregisteredAddressValue = 50000;

// Whether the document is such an invoice: a sale invoice whose buyer has no
// GSTIN and whose taxable value is kUnregisteredAddressValue or more.
bool names_recipient_address(const Document& doc);

}  // namespace cq
