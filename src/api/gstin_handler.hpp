// The GSTIN check the forms ask while the user types.
#pragma once

#include "api/http_types.hpp"

namespace cq {

// GET /api/gstin-check?gstin=X: {"gstin":X,"valid":true,"state_code":"27"}, or
// {"gstin":X,"valid":false,"error":"GSTIN X is not valid: ..."}; a blank
// GSTIN is valid (an unregistered party) with no state code.
Response handle_gstin_check(const Request& req);

}  // namespace cq
