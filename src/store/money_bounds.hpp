// The bounds of any bill, and money arithmetic that stays inside them.
//
// No line or document carries more than ₹10^13 (10^15 paise) or a quantity
// above 10^9; documents beyond that are refused when they are saved. Stores
// written before may still hold such amounts, so sums of paise saturate at the
// range of 64 bits instead of overflowing, and an amount beyond the bound is
// taken at the bound.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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
