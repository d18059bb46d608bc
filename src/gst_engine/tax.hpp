// The tax computation of a document against the active company's profile:
// intra- or inter-state supply, line taxes, document totals, round-off to
// whole rupees and the amount in words. Pure: no I/O, no locks, no state.
//
// Every step is a double operation in a fixed order; the results (for example
// 2.5 % of 94.99 giving 2.37) depend on that order, so keep it and build
// without floating-point contraction.
#pragma once

#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// Nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3).
double round_whole(double x);
// Nearest hundredth: x * 100, rounded to a whole number, divided by 100.
double round_paise(double x);

// The two-digit state code a text names: its first two characters when both
// are ASCII digits (a GSTIN), else the two digits between the first "(" and
// the first ")" (a state-list entry such as "Maharashtra ( 27 )"), else "".
std::string state_code_of(std::string_view text);

// True when the company's and the party's state codes are both known and differ.
bool is_inter_state(const Document& doc, const Profile& company);

// Payments carry their amount in payment_received and have no lines.
bool is_payment_type(std::string_view doc_type);

// Overwrites every computed value of the document: each line's taxable value,
// rates, amounts and total, and the document's totals, round-off, grand total
// and amount in words. Payment documents get no lines and their amount
// (payment_received rounded to paise) as taxable total and grand total.
void calculate(Document& doc, const Profile& company);

}  // namespace cq
