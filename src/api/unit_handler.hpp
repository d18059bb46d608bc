// The GST unit list the editor and the product form offer.
#pragma once

#include "api/http_types.hpp"

namespace cq {

// GET /api/units: [{"code":"BAG","name":"Bags"},...] in the list's order.
Response handle_list_units(const Request& req);

}  // namespace cq
