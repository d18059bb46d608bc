#include <gtest/gtest.h>

#include <chrono>

#include "store/backups.hpp"
#include "store/restore_undo.hpp"
#include "unit/store_fixtures.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

TEST(RestoreUndo, NamesAreReadBackAndNothingElseIs) {
    const auto moment = restore_undo_moment("before-restore-2026-03-05-at-14-07-33.json");
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->first, "2026-03-05");
    EXPECT_EQ(moment->second, "14:07:33");
    for (const char* name :
         {"before-restore-2026-02-30-at-14-07-33.json", "before-restore-2026-03-05-at-24-07-33.json",
          "before-restore-2026-03-05-at-14-07.json", "before-restore-2026-03-05-at-14-07-33.json.partial",
          "../before-restore-2026-03-05-at-14-07-33.json", "data-2026-03-05.json",
          "before-restore-2026-03-05-on-14-07-33.json"})
        EXPECT_FALSE(restore_undo_moment(name)) << name;
}

TEST(RestoreUndo, KeepsTheReplacedTextNewestFirstAndOnlyTheNewestFew) {
    TempDir tmp;
    const fs::path store = tmp.path / "data.json";
    const auto start = std::chrono::system_clock::now();
    std::vector<std::string> names;
    for (int i = 0; i <= kKeptRestoreUndos; ++i) {
        const auto kept = keep_restore_undo(store, "text " + std::to_string(i), start + std::chrono::minutes(i));
        ASSERT_TRUE(kept);
        names.push_back(*kept);
    }
    // A second restore within the same second gets a name of its own.
    const auto same_second = keep_restore_undo(store, "again", start + std::chrono::minutes(kKeptRestoreUndos));
    ASSERT_TRUE(same_second);
    EXPECT_NE(*same_second, names.back());

    const std::vector<RestoreUndo> listed = list_restore_undos(store);
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kKeptRestoreUndos));
    EXPECT_EQ(listed[0].name, *same_second);
    EXPECT_EQ(listed[1].name, names.back());
    EXPECT_EQ(read_file(backup_folder(store) / listed[1].name), "text " + std::to_string(kKeptRestoreUndos));
    EXPECT_EQ(listed[1].time.size(), 5u);  // "HH:MM"
    EXPECT_FALSE(fs::exists(backup_folder(store) / names[0])) << "the oldest went";
    EXPECT_FALSE(fs::exists(backup_folder(store) / names[1]));
    EXPECT_TRUE(list_backups(store).empty()) << "not daily backups";
}

}  // namespace
}  // namespace cq
