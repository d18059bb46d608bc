#include "api/store_status_handler.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "store/journal_aside.hpp"

namespace cq {

namespace {

// What the page tells the user of a journal kept aside: what it held, what
// became of it, and how to get its saves back.
std::string kept_journal_message(const KeptJournal& k) {
    const std::string saves = std::to_string(k.records) + " save(s)";
    const std::string where = " It was kept as " + k.name + " in the data folder; nothing was overwritten.";
    const std::string backups =
        " To get them back, open Backup & Sync and restore one of the daily backups listed there, then enter the "
        "changes made since; keep the file for support.";
    if (k.replayed) return "The " + saves + " kept in " + k.name + " were applied to your data.";
    switch (k.why) {
        case KeptJournal::Why::store_file_changed:
        case KeptJournal::Why::store_file_set_aside:
        case KeptJournal::Why::store_file_missing: {
            const std::string what = k.why == KeptJournal::Why::store_file_changed
                                         ? "The data file was changed outside Copperquill while its journal still held "
                                     : k.why == KeptJournal::Why::store_file_missing
                                         ? "The data file was missing while its journal still held "
                                         : "The data file could not be read, and its journal held ";
            const std::string held = what + saves + " not yet written into it. They were not applied.";
            if (k.replay_refusal.empty())
                return held + where +
                       " They still fit your data as it is: \"Apply these saves\" adds them (your data as it is now is "
                       "kept first, and \"Undo restore\" on the Backup & Sync screen takes it back).";
            return held + " They do not fit your data as it is (" + k.replay_refusal + ")." + where + backups;
        }
        case KeptJournal::Why::damaged:
        case KeptJournal::Why::does_not_apply:
            return "The journal of your latest saves was damaged (" + k.detail + "). The first " +
                   std::to_string(k.applied) + " of its " + saves +
                   " were used; the saves after the damage may be missing from your data." + where + backups;
        case KeptJournal::Why::unreadable:
            return "The journal of your latest saves could not be read (" + k.detail +
                   "); none of its saves were used." + where + backups;
    }
    return where;
}

}  // namespace

Response handle_store_status(AppState& state, const Request&) {
    const SaveStatus s = state.store.save_status();
    nlohmann::ordered_json answer{{"saved", s.saved}};
    if (!s.saved) {
        answer["error"] = s.error;
        answer["since"] = s.since;
        answer["unsaved_changes"] = s.unsaved_changes;
    }
    if (std::string aside = state.store.recovered_from(); !aside.empty()) answer["recovered_from"] = aside;
    if (const std::optional<KeptJournal> k = state.store.kept_journal()) {
        nlohmann::ordered_json j{{"name", k->name},       {"reason", kept_journal_reason(k->why)},
                                 {"detail", k->detail},   {"records", k->records},
                                 {"applied", k->applied}, {"replayable", k->replay_refusal.empty() && !k->replayed}};
        if (!k->replay_refusal.empty()) j["replay_refusal"] = k->replay_refusal;
        j["replayed"] = k->replayed;
        j["message"] = kept_journal_message(*k);
        answer["journal_set_aside"] = std::move(j);
    }
    return Response::json(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response handle_replay_journal(AppState& state, const Request& req) {
    std::string name;
    try {
        name = decode_body<ReplayJournalReq>(req).name;
    } catch (const Failure&) {
        throw Failure(FailureKind::refused, "name is required");
    }
    const JournalReplay r = replay_kept_journal(state.store, name, std::chrono::system_clock::now());
    return Response::json(nlohmann::ordered_json{
        {"success", true}, {"records", r.records}, {"undo_backup", r.undo_backup}, {"message", r.message}}
                              .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace cq
