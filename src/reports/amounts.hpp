// Money in whole paise for reports: every stored amount is rounded to paise,
// so summing integers keeps each table equal to the sum of its rows and the
// totals equal to the sum of the tables, to the paisa: exact decimal sums.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "store/money_bounds.hpp"
#include "store/records.hpp"

namespace cq {

// Nearest paisa of the decimal the amount was written as (its shortest
// text: 15.495 is 15.495, not the binary value just below it), halves away
// from zero; non-finite amounts count as 0, amounts beyond any bill as the
// bound (see money_bounds.hpp).
inline Paise to_paise(double rupees) {
    if (!std::isfinite(rupees) || std::fabs(rupees) >= kMaxBillAmount) return bounded_paise(rupees);
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, rupees, std::chars_format::fixed);
    if (ec != std::errc()) return bounded_paise(rupees);
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    Paise whole = 0;
    for (; p != end && *p != '.'; ++p) whole = whole * 10 + (*p - '0');
    int fraction[3] = {0, 0, 0};
    if (p != end) ++p;  // the point
    for (int i = 0; i < 3 && p != end; ++i, ++p) fraction[i] = *p - '0';
    Paise paise = whole * 100 + fraction[0] * 10 + fraction[1] + (fraction[2] >= 5 ? 1 : 0);
    return negative ? -paise : paise;
}
inline double to_rupees(Paise p) { return static_cast<double>(p) / 100; }

// Taxable value and the tax heads of a line, a document or a table.
struct TaxSplit {
    Paise taxable = 0, igst = 0, cgst = 0, sgst = 0, cess = 0;

    Paise tax() const { return add_paise(add_paise(igst, cgst), add_paise(sgst, cess)); }
    void add(const TaxSplit& o, int sign = 1) {
        auto step = [sign](Paise& to, Paise amount) { to = sign < 0 ? sub_paise(to, amount) : add_paise(to, amount); };
        step(taxable, o.taxable);
        step(igst, o.igst);
        step(cgst, o.cgst);
        step(sgst, o.sgst);
        step(cess, o.cess);
    }
    bool operator==(const TaxSplit&) const = default;
};

inline TaxSplit split_of(const DocumentItem& item) {
    return {to_paise(item.taxable_value), to_paise(item.igst_amount), to_paise(item.cgst_amount),
            to_paise(item.sgst_amount), 0};
}

}  // namespace cq
