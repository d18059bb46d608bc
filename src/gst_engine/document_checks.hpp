// Line values no document can hold: the first one found, as a message naming
// the line and the field ("Line 2: qty must not be negative").
#pragma once

#include <optional>
#include <string>

#include "store/records.hpp"

namespace cq {

std::optional<std::string> line_problem(const Document& doc);

// A product's price or purchase_price below 0 ("price must not be negative").
std::optional<std::string> product_problem(const Product& product);

}  // namespace cq
