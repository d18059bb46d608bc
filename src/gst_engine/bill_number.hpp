// A supplier's bill number as two books compare it when the same bill was
// typed twice (in our books and in the supplier's return): the one home of
// that rule.
#pragma once

#include <string>
#include <string_view>

namespace cq {

// Letters upper-cased; spaces and punctuation dropped; a financial-year part
// dropped ("2025-26", "25-26", "2025-2026", "FY25-26", "FY 2025-26") while
// digits remain beside it; leading zeros of every run of digits dropped.
// "inv/007/25-26" and "INV 7" are both "INV7"; "0042" is "42"; "000" is "0".
std::string normalised_bill_number(std::string_view number);

}  // namespace cq
