#include "store/restore_undo.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "store/backups.hpp"
#include "store/clock.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRestorePrefix = "before-restore-", kImportPrefix = "before-import-", kSuffix = ".json";

std::string_view prefix_of(UndoKind kind) { return kind == UndoKind::import ? kImportPrefix : kRestorePrefix; }
// "2026-03-05-at-14-07-33"
constexpr std::size_t kMomentSize = 22;

bool digits_at(std::string_view s, std::initializer_list<std::size_t> positions) {
    return std::all_of(positions.begin(), positions.end(), [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; });
}

}  // namespace

UndoKind restore_undo_kind(std::string_view name) {
    return name.starts_with(kImportPrefix) ? UndoKind::import : UndoKind::restore;
}

std::optional<std::pair<std::string, std::string>> restore_undo_moment(std::string_view name) {
    const std::string_view prefix = prefix_of(restore_undo_kind(name));
    if (name.size() != prefix.size() + kMomentSize + kSuffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view m = name.substr(prefix.size(), kMomentSize);
    if (m.substr(10, 4) != "-at-" || m[16] != '-' || m[19] != '-' || !digits_at(m, {14, 15, 17, 18, 20, 21}))
        return std::nullopt;
    const std::string date(m.substr(0, 10));
    if (!backup_date("data-" + date + ".json")) return std::nullopt;
    const auto two = [&](std::size_t at) { return (m[at] - '0') * 10 + (m[at + 1] - '0'); };
    if (two(14) > 23 || two(17) > 59 || two(20) > 60) return std::nullopt;
    std::string time(m.substr(14, 8));
    std::replace(time.begin(), time.end(), '-', ':');
    return std::pair{date, time};
}

std::optional<std::string> keep_restore_undo(const fs::path& store_file, const std::string& text,
                                             std::chrono::system_clock::time_point when, UndoKind kind) {
    const std::string_view kPrefix = prefix_of(kind);
    const fs::path folder = backup_folder(store_file);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string name = std::string(kPrefix) + local_time_text(when, "%Y-%m-%d-at-%H-%M-%S") + std::string(kSuffix);
    // Two restores within a second: the later one waits its turn by the clock.
    for (int n = 1; fs::exists(folder / name, ec) && n < 60; ++n)
        name = std::string(kPrefix) + local_time_text(when + std::chrono::seconds(n), "%Y-%m-%d-at-%H-%M-%S") +
               std::string(kSuffix);
    if (fs::exists(folder / name, ec)) return std::nullopt;

    const fs::path target = folder / name;
    fs::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            fs::remove(partial, ec);
            return std::nullopt;
        }
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        return std::nullopt;
    }
    std::vector<RestoreUndo> present = list_restore_undos(store_file);
    std::erase_if(present, [&](const RestoreUndo& u) { return u.kind != kind; });
    for (std::size_t i = kKeptRestoreUndos; i < present.size(); ++i) fs::remove(folder / present[i].name, ec);
    return name;
}

std::vector<RestoreUndo> list_restore_undos(const fs::path& store_file) {
    std::vector<RestoreUndo> out;
    std::error_code ec;
    for (fs::directory_iterator it(backup_folder(store_file), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto moment = restore_undo_moment(name);
        std::error_code size_ec;
        if (!moment || !it->is_regular_file(size_ec)) continue;
        const auto size = it->file_size(size_ec);
        if (size_ec) continue;
        out.push_back({name, restore_undo_kind(name), moment->first, moment->second.substr(0, 5), size});
    }
    // Newest first: by the moment the name holds, then by name.
    const auto moment_of = [](const RestoreUndo& u) { return u.name.substr(prefix_of(u.kind).size(), kMomentSize); };
    std::sort(out.begin(), out.end(), [&](const RestoreUndo& a, const RestoreUndo& b) {
        const std::string ma = moment_of(a), mb = moment_of(b);
        return ma != mb ? ma > mb : a.name > b.name;
    });
    return out;
}

}  // namespace cq
