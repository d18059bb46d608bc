#include "api/backup_handlers.hpp"

#include <fstream>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "api/record_ops.hpp"
#include "store/backups.hpp"

namespace cq {

namespace {

// Replaces the whole store with the text of a backup.
Response restore_text(AppState& state, const std::string& text) {
    if (!valid_utf8(text)) throw HttpError(400, "stream did not contain valid UTF-8");
    // Decoded with no lock held, by the same reader as the store file, so
    // whatever is restored can be written back and read again.
    AppData restored;
    try {
        restored = read_json<AppData>(text);
    } catch (const JsonError& e) {
        throw HttpError(400, std::string("Invalid backup JSON: ") + e.what());
    }
    if (!all_finite(restored)) throw HttpError(400, "Invalid backup JSON: number out of range");
    // A backup carries no token, and a token taken from another store file
    // is not trusted either: the account logs in again.
    restored.user_account.auth_token.clear();
    state.store.write([&](AppData& d) { d = std::move(restored); });
    (void)state.store.save();  // the outcome is in the save status and the answer's header
    return Response::success();
}

}  // namespace

Response handle_backup(AppState& state, const Request&) {
    // A writer failure (JsonError) is answered 500 with its message.
    std::string text = state.store.read(
        [](const AppData& d) { return to_json(d, {.indent = true, .secrets = SecretMode::omit_value}); });
    return Response::json(std::move(text));
}

Response handle_restore(AppState& state, const Request& req) { return restore_text(state, req.body); }

Response handle_list_backups(AppState& state, const Request&) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BackupFile& b : list_backups(state.store.file()))
        list.push_back({{"name", b.name}, {"date", b.date}, {"size", b.size}});
    return Response::json(nlohmann::ordered_json{{"backups", list}}.dump());
}

Response handle_restore_backup(AppState& state, const Request& req) {
    std::string name;
    try {
        name = decode_body<RestoreBackupReq>(req).name;
    } catch (const HttpError&) {
        throw HttpError(400, "name is required");
    }
    if (!backup_date(name)) throw HttpError(400, "Not a backup name: " + name);
    std::ifstream in(backup_folder(state.store.file()) / name, std::ios::binary);
    if (!in) throw HttpError(404, "Backup not found: " + name);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw HttpError(500, "Backup could not be read: " + name);
    return restore_text(state, text.str());
}

}  // namespace cq
