// Where the store stands on disk: whether the last change reached the file,
// and the damaged store file set aside at start, if any.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/store/status":
//   {"saved":true} or {"saved":false,"error":..,"since":..,"unsaved_changes":N},
//   plus "recovered_from":"data.corrupt-<stamp>.json" after a recovery at start.
Response handle_store_status(AppState& state, const Request& req);

}  // namespace cq
