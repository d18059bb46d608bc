// Rupee amounts in Indian-English words with the Indian grouping (Thousand,
// Lakh, Crore; Crore repeats for larger amounts), e.g.
// "Rupees One Lakh One Thousand Only", "Rupees Zero and Fifty Paise Only".
#pragma once

#include <cstdint>
#include <string>

namespace cq {

// 1 to 99: "Seven", "Fifteen", "Forty", "Ninety Nine".
std::string words_below_hundred(unsigned n);

// n >= 1 in words; may end with a space ("One Crore ").
std::string rupee_words(std::uint64_t n);

// The full text; "Rupees Zero Only" for anything not greater than zero.
std::string amount_in_words(double amount);

}  // namespace cq
