// Where the store stands on disk: whether the last change reached the file,
// the damaged store file set aside at start, if any, and whether writing stopped.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/store/status":
//   {"saved":true} or {"saved":false,"error":..,"since":..,"unsaved_changes":N},
//   plus "recovered_from":"data.corrupt-<stamp>.json" after a recovery at start,
//   and "read_only":"<why>" once this copy may not write its data folder (no
//   lock could be had, or the folder locked is no longer the one its path names).
Response handle_store_status(AppState& state, const Request& req);

}  // namespace cq
