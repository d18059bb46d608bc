// The tax computation of a document against the active company's profile:
// intra- or inter-state supply, line taxes, document totals, round-off to
// whole rupees and the amount in words. Pure: no I/O, no locks, no state.
//
// The arithmetic is exact decimal arithmetic on the amounts as typed (see
// decimal.hpp): 18 % of 100.75 is 18.135 and rounds to 18.14, 2.5 % of 94.99
// is 2.37475 and rounds to 2.37. Rounded are each line's tax per head, the
// document's totals and the grand total; a line's gross, discount, taxable
// value and total keep every digit (stored as the nearest double).
#pragma once

#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// Nearest whole number (hundredth) of the decimal value x was typed as,
// halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.125 -> 0.13, 1.005 -> 1.01.
double round_whole(double x);
double round_paise(double x);

// The two-digit state code a text names: its first two characters when both
// are ASCII digits (a GSTIN), else the two digits between the first "(" and
// the first ")" (a state-list entry such as "Maharashtra ( 27 )"), else "".
std::string state_code_of(std::string_view text);

// A GSTIN, a document number or an HSN code as the portal compares it:
// white space around it dropped, letters upper-cased
// ("29aaaaa0000a1z5 " -> "29AAAAA0000A1Z5").
std::string trimmed_upper(std::string_view typed);

// The company's state: its `state_code` when that is two digits, else the
// code of its GSTIN.
std::string company_state_code(const Profile& company);

// The state of the place of supply, which decides the tax head and the
// return tables alike: the code in `place_of_supply` when it has one
// ("Maharashtra ( 27 )", "27-Maharashtra"); else `customer_state_code` when it
// is two digits; else the first two digits of `customer_gstin` when it has the
// form of a GSTIN ("URP" or a PAN never decides); else "".
std::string place_of_supply_code(const Document& doc);

// True when the company's state and the place of supply are both known and differ.
bool is_inter_state(const Document& doc, const Profile& company);

// Payments carry their amount in payment_received and have no lines.
bool is_payment_type(std::string_view doc_type);

// Overwrites every computed value of the document: each line's taxable value,
// rates, amounts and total, and the document's totals, round-off, grand total
// and amount in words. Under reverse charge the recipient pays the tax: it is
// computed and shown as always, but the grand total is the taxable total
// rounded to whole rupees. Payment documents get no lines and their amount
// (payment_received rounded to paise) as taxable total and grand total.
void calculate(Document& doc, const Profile& company);

}  // namespace cq
