#include "store/backups.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>
#include <system_error>

#include "store/calendar_date.hpp"
#include "store/file_sink.hpp"
#include "store/gzip_file.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "data-", kSuffix = ".json", kCompressed = ".gz";

// Weeks start on Monday; 1970-01-01 was a Thursday.
std::int64_t week_number(std::int64_t day) {
    const std::int64_t shifted = day + 3;
    return shifted / 7 - (shifted % 7 < 0 ? 1 : 0);
}

fs::path backup_path(const fs::path& store_file, const std::string& date) {
    return backup_folder(store_file) / (std::string(kPrefix) + date + std::string(kSuffix));
}

fs::path compressed_path(const fs::path& store_file, const std::string& date) {
    fs::path p = backup_path(store_file, date);
    p += kCompressed;
    return p;
}

}  // namespace

fs::path backup_folder(const fs::path& store_file) { return store_file.parent_path() / kBackupFolder; }

std::optional<std::string> backup_date(std::string_view name) {
    if (name.ends_with(kCompressed)) name.remove_suffix(kCompressed.size());
    if (name.size() != kPrefix.size() + 10 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view date = name.substr(kPrefix.size(), 10);
    if (!day_number(date)) return std::nullopt;
    return std::string(date);
}

std::vector<std::string> backups_to_keep(std::vector<std::string> dates, const std::string& today, int daily,
                                         int weekly) {
    std::sort(dates.begin(), dates.end(), std::greater<>());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    std::vector<std::string> kept;
    // Dated after today: taken while the clock ran ahead. They hold recent
    // data and keep their own `daily` places, but never take today's.
    int later = 0;
    for (const std::string& date : dates) {
        if (date <= today) break;
        if (day_number(date) && later++ < daily) kept.push_back(date);
    }
    const std::size_t rotated_from = kept.size();
    std::set<std::int64_t> weeks;
    for (const std::string& date : dates) {
        if (date > today) continue;
        const auto day = day_number(date);
        if (!day) continue;
        if (static_cast<int>(kept.size() - rotated_from) < std::max(daily, 1)) {
            kept.push_back(date);
            continue;
        }
        // Older than the dailies: the newest of each week, for `weekly` weeks.
        const std::int64_t week = week_number(*day);
        if (weeks.contains(week)) continue;
        if (static_cast<int>(weeks.size()) == weekly) break;
        weeks.insert(week);
        kept.push_back(date);
    }
    return kept;
}

bool has_backup(const fs::path& store_file, const std::string& date) {
    std::error_code ec;
    return fs::exists(backup_path(store_file, date), ec) || fs::exists(compressed_path(store_file, date), ec);
}

bool compress_backup(const fs::path& store_file, const std::string& date) {
    std::error_code ec;
    const fs::path from = backup_path(store_file, date), to = compressed_path(store_file, date);
    if (!fs::exists(to, ec)) {
        if (!fs::exists(from, ec)) return false;
        fs::path partial = to;
        partial += ".partial";
        if (gzip_file(from, partial) != 0) {
            fs::remove(partial, ec);
            return false;
        }
        fs::rename(partial, to, ec);
        if (ec) {
            fs::remove(partial, ec);
            return false;
        }
        sync_directory(system_file_ops(), to.parent_path());
    }
    // The uncompressed file was the last name of a store file the fold
    // replaced: freeing it is committed here, not by the next save's flush.
    if (fs::remove(from, ec)) sync_directory(system_file_ops(), to.parent_path());
    return true;
}

std::optional<std::string> read_backup(const fs::path& file) {
    if (file.filename().string().ends_with(kCompressed)) return read_gzip_file(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(text).str();
}

std::vector<BackupFile> list_backups(const fs::path& store_file) {
    std::vector<BackupFile> out;
    std::error_code ec;
    for (fs::directory_iterator it(backup_folder(store_file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto date = backup_date(name);
        std::error_code size_ec;
        if (!date || !it->is_regular_file(size_ec)) continue;
        const auto size = it->file_size(size_ec);
        if (size_ec) continue;
        out.push_back({name, *date, size});
    }
    // Newest first; a backup met in both forms (compressed while listed) once, compressed.
    std::sort(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) {
        return a.date != b.date ? a.date > b.date : a.compressed() > b.compressed();
    });
    out.erase(
        std::unique(out.begin(), out.end(), [](const BackupFile& a, const BackupFile& b) { return a.date == b.date; }),
        out.end());
    return out;
}

BackupMade keep_backup(const fs::path& store_file, const std::string& date, bool link_ok) {
    std::error_code ec;
    if (!fs::is_regular_file(store_file, ec)) return BackupMade::none;
    const fs::path target = backup_path(store_file, date);
    if (fs::exists(fs::symlink_status(target, ec)) || fs::exists(compressed_path(store_file, date), ec))
        return BackupMade::none;
    fs::create_directories(target.parent_path(), ec);

    BackupMade made = BackupMade::none;
    if (link_ok) {
        fs::create_hard_link(store_file, target, ec);
        if (!ec) made = BackupMade::linked;
    }
    if (made == BackupMade::none) {
        // Through a temporary name, so a copy cut short never passes for a backup.
        fs::path partial = target;
        partial += ".partial";
        fs::copy_file(store_file, partial, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(partial, target, ec);
        if (ec) {
            fs::remove(partial, ec);
            return BackupMade::none;
        }
        made = BackupMade::copied;
    }

    std::vector<std::string> dates;
    for (const BackupFile& b : list_backups(store_file)) dates.push_back(b.date);
    // The one just made is the newest up to today, so it is always kept.
    const std::vector<std::string> kept = backups_to_keep(dates, date);
    for (const std::string& d : dates) {
        if (std::find(kept.begin(), kept.end(), d) == kept.end()) {
            fs::remove(backup_path(store_file, d), ec);
            fs::remove(compressed_path(store_file, d), ec);
        }
    }
    return made;
}

}  // namespace cq
