// Daily backups of the store file, kept in "backups/" beside it as
// "data-YYYY-MM-DD.json" (the local day the backup was taken): the newest 7
// days, and before those the newest backup of each of 8 weeks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq {

inline constexpr const char* kBackupFolder = "backups";
inline constexpr int kDailyBackups = 7;
inline constexpr int kWeeklyBackups = 8;

struct BackupFile {
    std::string name;  // "data-2026-03-05.json"
    std::string date;  // "2026-03-05"
    std::uintmax_t size = 0;
};

std::filesystem::path backup_folder(const std::filesystem::path& store_file);

// The date of a backup file name; nullopt for any other name (so a name from
// a request can never reach outside the folder).
std::optional<std::string> backup_date(std::string_view name);

// Keeps `store_file` as the backup of `date` unless that backup exists: a hard
// link when `link_ok` and the file system allows it, else a copy; then drops
// the backups the rotation no longer keeps. A missing store file, or any file
// system failure, makes no backup.
enum class BackupMade { none, linked, copied };
BackupMade keep_backup(const std::filesystem::path& store_file, const std::string& date, bool link_ok);

// The rotation: of the backup dates given (any order), those kept, newest
// first. It counts back from `today`, which is always kept (at least one
// daily place); up to `daily` backups dated after today (the clock was set
// ahead, then back) are kept as well, without taking the places of the others.
std::vector<std::string> backups_to_keep(std::vector<std::string> dates, const std::string& today,
                                         int daily = kDailyBackups, int weekly = kWeeklyBackups);

// The backups present, newest first.
std::vector<BackupFile> list_backups(const std::filesystem::path& store_file);

}  // namespace cq
