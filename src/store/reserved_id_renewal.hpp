// A store brought in from outside (a restored backup) may hold records under
// the identifiers reserved for the old sample data, which the start-up tidy
// step removes. Such records get new identifiers, and what refers to them
// follows, so that nothing taken in is dropped at the next start.
#pragma once

#include <string>
#include <vector>

#include "store/records.hpp"

namespace cq {

// Gives every customer, supplier, product, transporter and document whose id
// is reserved a new id; documents' `customer_id` and stock adjustments'
// `product_id` follow their record. Returns "old -> new" for each change.
std::vector<std::string> renew_reserved_ids(AppData& data);

}  // namespace cq
