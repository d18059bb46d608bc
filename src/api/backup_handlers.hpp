// Backup (the whole store as the file's indented text, access token blank)
// and restore (replace the whole store with such a text).
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/backup"
Response handle_backup(AppState& state, const Request& req);
// POST "/api/restore"
Response handle_restore(AppState& state, const Request& req);

}  // namespace cq
