// Journals kept aside beside the store file, "data.corrupt-<UTC stamp>.journal"
// (see corrupt_copies.hpp): a start keeps the journal whole out of the way
// whenever it cannot replay all of it on the store file, so that no save it
// holds is ever overwritten, and says why. Where its records still fit the
// store, the user may replay them later, as one change.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "store/json_read.hpp"
#include "store/records.hpp"

namespace cq {

class Store;

// What a start kept aside, and why.
struct KeptJournal {
    enum class Why {
        store_file_changed,    // the store file is not the one the journal extends (edited, rewritten elsewhere)
        store_file_set_aside,  // the store file could not be read and was set aside itself
        store_file_missing,    // there was a journal but no store file
        damaged,               // damaged in the middle (a record, its length or number): the records before were used
        does_not_apply,        // a record does not fit the store: the records before it were used
        unreadable,            // its header is damaged or it cannot be opened: none of it was used
    };
    std::string name;  // the copy beside the store file
    Why why = Why::store_file_changed;
    std::string detail;       // what was found, in words
    std::size_t records = 0;  // whole records it holds
    std::size_t applied = 0;  // of them, used at that start
    // Why its records cannot be replayed on the store as loaded; "" when they
    // can (the replay is offered).
    std::string replay_refusal;
    bool replayed = false;  // replayed since the start
};

// The reason's name as the store status gives it ("store_file_changed", ...).
std::string_view kept_journal_reason(KeptJournal::Why why);

// Replays every record of the journal `text` on `data`, whatever store file
// the journal names, as a checked replay (see CheckedReplay): `refusal` says
// why the records do not fit ("" when all were applied; `data` is then
// changed in part). A damaged journal is refused: the records after the damage
// are lost, and those before it were used when it was kept.
struct RecordsReplay {
    std::size_t records = 0;
    std::string refusal;
};
RecordsReplay replay_records(std::string_view text, AppData& data, SecretReader unprotect);

// Replays the kept journal `name` (beside the store file) on the store as it
// is now, as one change, then saves. The store as it was is kept first as a
// restore-undo backup, so the replay can be undone from the Backup screen.
// Throws Failure, nothing changed: refused for a name that is no kept
// journal's, not_found when it is not there, conflict when its records do not
// fit the store as it is (the message says why) or were applied already,
// failed when the store as it was could not be kept first.
struct JournalReplay {
    std::size_t records = 0;
    std::string undo_backup;  // the restore-undo file written first
    std::string message;
};
JournalReplay replay_kept_journal(Store& store, std::string_view name, std::chrono::system_clock::time_point now);

}  // namespace cq
