#include "api/backup_handlers.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "api/record_ops.hpp"
#include "books/store_restore.hpp"
#include "platform/utf8.hpp"
#include "store/backups.hpp"
#include "store/clock.hpp"
#include "store/restore_undo.hpp"

namespace cq {

namespace {

// Replaces the whole store with the text of a backup.
Response restore_text(AppState& state, const std::string& text) {
    if (!valid_utf8(text)) throw Failure(FailureKind::refused, "stream did not contain valid UTF-8");
    // Decoded with no lock held, by the same reader as the store file, so
    // whatever is restored can be written back and read again.
    AppData restored;
    try {
        restored = read_json<AppData>(text);
    } catch (const JsonError& e) {
        throw Failure(FailureKind::refused, std::string("Invalid backup JSON: ") + e.what());
    }
    if (!all_finite(restored)) throw Failure(FailureKind::refused, "Invalid backup JSON: number out of range");
    const std::string undo = restore_store(state.store, std::move(restored));
    return Response::json(nlohmann::ordered_json{{"success", true}, {"undo_backup", undo}}.dump());
}

// Where the backup of this name lies: a daily backup or a restore undo; none
// for any other name.
std::optional<std::filesystem::path> backup_file_named(const AppState& state, const std::string& name) {
    if (!backup_date(name) && !restore_undo_moment(name)) return std::nullopt;
    return backup_folder(state.store.file()) / name;
}

// The local time the file was last written: when the data it holds was saved.
std::string saved_at(const std::filesystem::path& file) {
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return {};
    return local_minute(std::chrono::file_clock::to_sys(written));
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
    // The copies of data a restore or an import replaced come first, newest
    // first: each undoes the restore or import made at its time. Then the
    // daily backups, with the time their data was saved.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const RestoreUndo& u : list_restore_undos(state.store.file()))
        list.push_back({{"name", u.name},
                        {"date", u.date},
                        {"size", u.size},
                        {"kind", u.kind == UndoKind::import ? "before_import" : "before_restore"},
                        {"time", u.time}});
    const std::filesystem::path folder = backup_folder(state.store.file());
    for (const BackupFile& b : list_backups(state.store.file()))
        list.push_back({{"name", b.name},
                        {"date", b.date},
                        {"size", b.size},
                        {"kind", "daily"},
                        {"saved_at", saved_at(folder / b.name)}});
    return Response::json(nlohmann::ordered_json{{"backups", list}}.dump());
}

Response handle_restore_backup(AppState& state, const Request& req) {
    std::string name;
    try {
        name = decode_body<RestoreBackupReq>(req).name;
    } catch (const Failure&) {
        throw Failure(FailureKind::refused, "name is required");
    }
    const std::optional<std::filesystem::path> file = backup_file_named(state, name);
    if (!file) throw Failure(FailureKind::refused, "Not a backup name: " + name);
    std::error_code ec;
    if (!std::filesystem::exists(*file, ec)) throw Failure(FailureKind::not_found, "Backup not found: " + name);
    // A daily backup compressed or not, a restore undo as it was written.
    const std::optional<std::string> text = read_backup(*file);
    if (!text) throw Failure(FailureKind::failed, "Backup could not be read: " + name);
    return restore_text(state, *text);
}

}  // namespace cq
