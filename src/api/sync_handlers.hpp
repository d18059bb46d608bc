// The sync endpoints: the status (online state, pending records, the last
// run) and a run on request. The runs themselves are the sync engine's.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/sync/status: the online state of the last probe; when that is
// older than the settings allow, the background thread is asked for a new one.
Response handle_sync_status(AppState& state, const Request& req);
// POST /api/sync/trigger
Response handle_sync_trigger(AppState& state, const Request& req);

}  // namespace cq
