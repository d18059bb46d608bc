// Daily backups of the store file, kept in "backups/" beside it as
// "data-YYYY-MM-DD.json.gz" (the local day the backup was taken, the store
// file in gzip form; a backup is first kept as "data-YYYY-MM-DD.json", a hard
// link or copy, and compressed off the save path; earlier versions kept them
// so): the newest 7 days, and before those the newest backup of each of 8
// weeks.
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
    std::string name;  // "data-2026-03-05.json.gz" (or "data-2026-03-05.json")
    std::string date;  // "2026-03-05"
    std::uintmax_t size = 0;
    bool compressed() const { return name.ends_with(".gz"); }
};

std::filesystem::path backup_folder(const std::filesystem::path& store_file);

// The date of a backup file name, compressed or not; nullopt for any other
// name (so a name from a request can never reach outside the folder).
std::optional<std::string> backup_date(std::string_view name);

// Whether the backup of `date` is there, in either form.
bool has_backup(const std::filesystem::path& store_file, const std::string& date);

// Compresses the daily backup of `date` when it is kept uncompressed
// ("data-<date>.json" to "data-<date>.json.gz", through "<name>.partial", the
// uncompressed file removed once the compressed one is in place); true when
// it is then compressed. Slow for a large store: never on a save's path. A
// backup that cannot be compressed stays as it is; those of earlier versions
// stay as they are until the rotation drops them.
bool compress_backup(const std::filesystem::path& store_file, const std::string& date);

// The text of a backup file, compressed or not; nullopt when it cannot be read.
std::optional<std::string> read_backup(const std::filesystem::path& file);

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
