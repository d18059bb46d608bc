// Backup (the whole store as the file's indented text, access token blank),
// restore (replace the whole store with such a text), and the daily backups
// kept beside the store file (listed, and restored through the same path).
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/backup"
Response handle_backup(AppState& state, const Request& req);
// POST "/api/restore"
Response handle_restore(AppState& state, const Request& req);
// GET "/api/backups": {"backups":[{"name":..,"date":"YYYY-MM-DD","size":bytes}, ...]}, newest first
Response handle_list_backups(AppState& state, const Request& req);
// POST "/api/backups/restore" {"name":"data-YYYY-MM-DD.json"}
struct RestoreBackupReq {
    std::string name;

    static const auto& fields() {
        static const auto f = std::make_tuple(req("name", &RestoreBackupReq::name));
        return f;
    }
};
Response handle_restore_backup(AppState& state, const Request& req);

}  // namespace cq
