#include "store/journal_aside.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "store/corrupt_copies.hpp"
#include "store/failure_kind.hpp"
#include "store/journal_change.hpp"
#include "store/journal_file.hpp"
#include "store/json_write.hpp"
#include "store/restore_undo.hpp"
#include "store/store.hpp"

namespace cq {

namespace fs = std::filesystem;

std::string_view kept_journal_reason(KeptJournal::Why why) {
    switch (why) {
        case KeptJournal::Why::store_file_changed: return "store_file_changed";
        case KeptJournal::Why::store_file_set_aside: return "store_file_set_aside";
        case KeptJournal::Why::store_file_missing: return "store_file_missing";
        case KeptJournal::Why::damaged: return "damaged";
        case KeptJournal::Why::does_not_apply: return "does_not_apply";
        case KeptJournal::Why::unreadable: return "unreadable";
    }
    return "unknown";
}

RecordsReplay replay_records(std::string_view text, AppData& data, SecretReader unprotect) {
    RecordsReplay out;
    const JournalScan scan = scan_journal(text, std::nullopt);
    if (scan.header == JournalScan::Header::damaged) {
        out.refusal = "its header is damaged";
        return out;
    }
    out.records = scan.records.size();
    if (scan.rest == JournalScan::Rest::damaged) {
        out.refusal =
            "it is damaged after its first " + std::to_string(scan.records.size()) + " record(s): " + scan.damage;
        return out;
    }
    if (scan.records.empty()) {
        out.refusal = "it holds no saves";
        return out;
    }
    CheckedReplay replay(scan.numbered);
    for (std::size_t i = 0; i < scan.records.size(); ++i) {
        try {
            apply_change_checked(scan.records[i], data, replay, unprotect);
        } catch (const ChangeConflict& e) {
            out.refusal = "record " + std::to_string(i + 1) + " of " + std::to_string(out.records) + ": " + e.what();
            return out;
        } catch (const JsonError& e) {
            out.refusal = "record " + std::to_string(i + 1) + " of " + std::to_string(out.records) +
                          " cannot be read: " + e.what();
            return out;
        }
    }
    return out;
}

JournalReplay replay_kept_journal(Store& store, std::string_view name, std::chrono::system_clock::time_point now) {
    const std::string shown(name);
    if (!is_corrupt_journal_name(name)) throw Failure(FailureKind::refused, "Not a kept journal: " + shown);
    std::ifstream in(store.file().parent_path() / shown, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) throw Failure(FailureKind::not_found, "Kept journal not found: " + shown);
    if (const std::optional<KeptJournal> kept = store.kept_journal(); kept && kept->name == shown && kept->replayed)
        throw Failure(FailureKind::conflict, "The saves in " + shown + " were applied already.");
    const std::string journal = std::move(text).str();
    JournalReplay out;
    // Checked on a copy under the write lock, so nothing changes in between
    // and a refusal (a Failure) leaves the store as it was.
    store.write([&](AppData& d) {
        AppData trial = d;
        const RecordsReplay replay = replay_records(journal, trial, store.codec().unprotect);
        if (!replay.refusal.empty())
            throw Failure(FailureKind::conflict, "The saves in " + shown + " do not fit the data as it is now (" +
                                                     replay.refusal + "); nothing was changed.");
        std::optional<std::string> undo;
        try {
            const std::string current = to_json(d, {.indent = true, .secrets = SecretMode::omit_value});
            undo = keep_restore_undo(store.file(), current, now);
        } catch (const JsonError&) {
            undo.reset();
        }
        if (!undo)
            throw Failure(FailureKind::failed,
                          "The data as it is could not be kept in the backups folder first; nothing was changed.");
        out.records = replay.records;
        out.undo_backup = *undo;
        d = std::move(trial);
        // The journal's records may carry ids past those handed out so far.
        issue_ids_after(d);
    });
    (void)store.save();  // the outcome is in the save status
    store.note_journal_replayed(shown);
    out.message = std::to_string(out.records) + " save(s) of " + shown + " applied.";
    return out;
}

}  // namespace cq
