// The data a restore replaces, kept in "backups/" beside the store file as
// "before-restore-YYYY-MM-DD-at-HH-MM-SS.json" (local time of the restore), so
// the restore can be undone by restoring that file; likewise the data an
// import of masters changes, as "before-import-...json". The newest
// kKeptRestoreUndos of each kind are kept.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cq {

inline constexpr int kKeptRestoreUndos = 5;

// What the kept copy undoes.
enum class UndoKind { restore, import };

struct RestoreUndo {
    std::string name;  // "before-restore-2026-03-05-at-14-07-33.json"
    UndoKind kind = UndoKind::restore;
    std::string date;  // "2026-03-05"
    std::string time;  // "14:07"
    std::uintmax_t size = 0;
};

// The date and time ("2026-03-05", "14:07:33") of a restore-undo file name;
// nullopt for any other name (so a name from a request never reaches outside
// the folder).
std::optional<std::pair<std::string, std::string>> restore_undo_moment(std::string_view name);
// The kind of a restore-undo file name (given one restore_undo_moment takes).
UndoKind restore_undo_kind(std::string_view name);

// Writes `text` (the store being replaced) as the restore-undo file of `when`,
// through a temporary name, then drops all but the newest kKeptRestoreUndos
// of its kind. Answers the file name, or nullopt when it could not be written.
std::optional<std::string> keep_restore_undo(const std::filesystem::path& store_file, const std::string& text,
                                             std::chrono::system_clock::time_point when,
                                             UndoKind kind = UndoKind::restore);

// The restore-undo files present, of both kinds, newest first.
std::vector<RestoreUndo> list_restore_undos(const std::filesystem::path& store_file);

}  // namespace cq
