// Amounts beyond any bill: a line or document whose figures exceed
// kMaxBillAmount (₹10^13, ten lakh crore) or whose quantity exceeds
// kMaxQuantity (10^9) is refused, so every total built from stored documents
// stays exact in paise. The same bounds hold for the amounts and quantities
// of master records (a party's opening balance, a product's prices, its
// opening stock) and for manual stock adjustments: every figure the books
// add up comes from inside them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/money_bounds.hpp"
#include "store/records.hpp"

namespace cq {

// The first quantity, price, discount or payment of the document's own input
// beyond the bounds, as a message ("Line 2: qty must not be more than
// 1000000000"); checked before anything is computed.
std::optional<std::string> input_amount_problem(const Document& doc);

// The first computed line amount or document total beyond the bound.
std::optional<std::string> computed_amount_problem(const Document& doc);

// An amount in rupees beyond ±kMaxBillAmount, or a quantity beyond
// ±kMaxQuantity (non-finite values included), as "<field> must not be more
// than <bound>"; nullopt when it is within.
std::optional<std::string> money_problem(std::string_view field, double rupees);
std::optional<std::string> quantity_problem(std::string_view field, double qty);

// A party's opening_balance beyond the amount bound.
std::optional<std::string> party_amount_problem(const Party& party);

// A product's price, purchase_price or cess_per_unit beyond the amount bound, or its
// low_stock_threshold beyond the quantity bound. Its current_stock is the
// opening stock only when the product is new (see opening_stock_problem).
std::optional<std::string> product_amount_problem(const Product& product);

// The opening stock of a new product (its current_stock as sent) beyond the
// quantity bound.
std::optional<std::string> opening_stock_problem(const Product& product);

}  // namespace cq
