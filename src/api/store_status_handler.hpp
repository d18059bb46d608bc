// Where the store stands on disk: whether the last change reached the file,
// the damaged store file and the journal set aside at start, if any, and the
// replay of a journal kept aside.
#pragma once

#include <string>
#include <tuple>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/store/status":
//   {"saved":true} or {"saved":false,"error":..,"since":..,"unsaved_changes":N},
//   plus "recovered_from":"data.corrupt-<stamp>.json" after a recovery at start,
//   plus "journal_set_aside":{"name":"data.corrupt-<stamp>.journal",
//     "reason":"store_file_changed"|"store_file_set_aside"|"store_file_missing"|
//              "damaged"|"does_not_apply"|"unreadable",
//     "detail":..,"records":N,"applied":N,"replayable":bool,
//     "replay_refusal":.. (when not replayable),"replayed":bool,"message":..}
//   when a journal was kept aside at start; "message" tells the user what was
//   kept and how to get it back.
Response handle_store_status(AppState& state, const Request& req);

// POST "/api/store/replay-journal" {"name":"data.corrupt-<stamp>.journal"}:
// applies the saves of a journal kept aside to the store as it is now, as one
// change, the store as it was kept first as a restore-undo backup:
// {"success":true,"records":N,"undo_backup":..,"message":..}. 400 for a name
// that is no kept journal's, 404 when it is not there, 409 when its records
// do not fit the store as it is (nothing changed), 500 when the store could
// not be kept first.
struct ReplayJournalReq {
    std::string name;

    static const auto& fields() {
        static const auto f = std::make_tuple(req("name", &ReplayJournalReq::name));
        return f;
    }
};
Response handle_replay_journal(AppState& state, const Request& req);

}  // namespace cq
