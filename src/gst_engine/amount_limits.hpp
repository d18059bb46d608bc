// Amounts beyond any bill: a line or document whose figures exceed
// kMaxBillAmount (₹10^13, ten lakh crore) or whose quantity exceeds
// kMaxQuantity (10^9) is refused, so every total built from stored documents
// stays exact in paise.
#pragma once

#include <optional>
#include <string>

#include "store/money_bounds.hpp"
#include "store/records.hpp"

namespace cq {

// The first quantity, price, discount or payment of the document's own input
// beyond the bounds, as a message ("Line 2: qty must not be more than
// 1000000000"); checked before anything is computed.
std::optional<std::string> input_amount_problem(const Document& doc);

// The first computed line amount or document total beyond the bound.
std::optional<std::string> computed_amount_problem(const Document& doc);

}  // namespace cq
