// The bounds of any bill, and money arithmetic that stays inside them.
//
// No line or document carries more than ₹10^13 (10^15 paise) or a quantity
// above 10^9; documents beyond that are refused when they are saved. Stores
// written before may still hold such amounts, so sums of paise saturate at the
// range of 64 bits instead of overflowing, and an amount beyond the bound is
// taken at the bound.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace cq {

inline constexpr double kMaxBillAmount = 1e13;  // rupees
inline constexpr double kMaxQuantity = 1e9;

using Paise = std::int64_t;

// Nearest paisa, halves away from zero; non-finite amounts count as 0, amounts
// beyond ±kMaxBillAmount as that bound.
inline Paise bounded_paise(double rupees) {
    if (!std::isfinite(rupees)) return 0;
    const double bound = kMaxBillAmount * 100;
    return static_cast<Paise>(std::llround(std::fmax(-bound, std::fmin(bound, rupees * 100))));
}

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

// a + b and a - b, saturating at the range of Paise.
inline Paise add_paise(Paise a, Paise b) {
    Paise sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<Paise>::max() : std::numeric_limits<Paise>::min();
}
inline Paise sub_paise(Paise a, Paise b) {
    Paise difference;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    return b < 0 ? std::numeric_limits<Paise>::max() : std::numeric_limits<Paise>::min();
}

// An amount in rupees within ±kMaxBillAmount (non-finite counts as 0), for
// sums kept in rupees: any 10^5 of them add up without leaving the finite range.
inline double bounded_rupees(double rupees) {
    return std::isfinite(rupees) ? std::fmax(-kMaxBillAmount, std::fmin(kMaxBillAmount, rupees)) : 0.0;
}

}  // namespace cq
