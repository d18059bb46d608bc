// The GST rate list the rate drop-downs offer.
#pragma once

#include "api/http_types.hpp"

namespace cq {

// GET /api/gst-rates: [{"rate":0.0,"current":true},...,{"rate":0.1,"current":false},...]
// in the list's order: the slabs in force first, then the older rates.
Response handle_list_gst_rates(const Request& req);

}  // namespace cq
