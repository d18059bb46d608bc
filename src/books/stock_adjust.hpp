// A manual adjustment of one product's stock in the active company, as one
// operation on the store.
#pragma once

#include <string>
#include <string_view>

#include "store/store.hpp"

namespace cq {

// Adds `qty_change` to the product's stock in the active company and puts the
// movement, with `reason`, in front of the ledger; then saves the store.
// Answers the product as adjusted. Refused: a change beyond ±10^9 (the
// quantity bound of any line, gst_engine/amount_limits.hpp), or one that
// takes the stock out of range. Not found: no product has the id (the store
// is still saved).
Product adjust_stock(Store& store, std::string_view product_id, double qty_change, const std::string& reason);

}  // namespace cq
