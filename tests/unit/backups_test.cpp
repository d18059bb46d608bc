// Daily backups over simulated days: the store's clock is moved a day at a
// time, and the backups folder must hold the last 7 days and the newest of
// each of the 8 weeks before them, each with the store as the day began.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <set>

#include "store/backups.hpp"
#include "store/store.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

// Noon UTC of a calendar day: the same local day in every time zone within ±11 h.
std::chrono::system_clock::time_point noon(std::chrono::year_month_day day) {
    return std::chrono::sys_days{day} + std::chrono::hours(12);
}

std::set<std::string> backup_names(const fs::path& store_file) {
    std::set<std::string> names;
    for (const BackupFile& b : list_backups(store_file)) names.insert(b.name);
    return names;
}

void add_transporter(Store& store, const std::string& id) {
    store.write([&](AppData& d) { d.transporters.push_back({id, "T " + id, "", "", ""}); });
}

}  // namespace

TEST(DailyBackups, SeventyDaysKeepSevenDailyAndEightWeekly) {
    using namespace std::chrono;
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    sys_days today = sys_days{2026y / January / 5};  // a Monday
    store.set_clock([&] { return noon(year_month_day{today}); });
    ASSERT_EQ(store.save(), std::nullopt);  // day 1: no earlier file to keep

    for (int day = 2; day <= 70; ++day) {
        today += days{1};
        // Two saves a day: only the first keeps the file it replaces.
        add_transporter(store, "tr-" + std::to_string(day) + "a");
        ASSERT_EQ(store.save(), std::nullopt);
        add_transporter(store, "tr-" + std::to_string(day) + "b");
        ASSERT_EQ(store.save(), std::nullopt);
    }
    EXPECT_EQ(year_month_day{today}, 2026y / March / 15);  // a Sunday

    const std::set<std::string> expected = {
        // the last 7 days
        "data-2026-03-09.json", "data-2026-03-10.json", "data-2026-03-11.json", "data-2026-03-12.json",
        "data-2026-03-13.json", "data-2026-03-14.json", "data-2026-03-15.json",
        // the newest of each of the 8 weeks before
        "data-2026-03-08.json", "data-2026-03-01.json", "data-2026-02-22.json", "data-2026-02-15.json",
        "data-2026-02-08.json", "data-2026-02-01.json", "data-2026-01-25.json", "data-2026-01-18.json"};
    EXPECT_EQ(backup_names(file), expected);

    // Each holds the store as the day began: both changes of the day before.
    const fs::path folder = tmp.path / "backups";
    const AppData mar15 = read_json<AppData>(read_file(folder / "data-2026-03-15.json"));
    ASSERT_FALSE(mar15.transporters.empty());
    EXPECT_EQ(mar15.transporters.back().id, "tr-69b");
    const AppData jan18 = read_json<AppData>(read_file(folder / "data-2026-01-18.json"));
    EXPECT_EQ(jan18.transporters.back().id, "tr-13b");

    // The listing is newest first, with the size on disk.
    const auto list = list_backups(file);
    ASSERT_EQ(list.size(), 15u);
    EXPECT_EQ(list.front().date, "2026-03-15");
    EXPECT_EQ(list.back().date, "2026-01-18");
    EXPECT_EQ(list.front().size, fs::file_size(folder / "data-2026-03-15.json"));
}

TEST(DailyBackups, AFileRewrittenInPlaceIsCopiedNotLinked) {
    using namespace std::chrono;
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    Store store(file, new_store());
    store.set_clock([] { return noon(2026y / June / 1); });
    write_file(file, store.file_text());
    const std::string old_text = read_file(file);

    // The store file cannot be replaced (a bind mount): it is rewritten in place,
    // which must not reach the backup through a shared inode.
    FileOps no_rename = system_file_ops();
    no_rename.rename = [](const char*, const char*) {
        errno = EBUSY;
        return -1;
    };
    store.set_file_ops(no_rename);
    add_transporter(store, "tr-1");
    ASSERT_EQ(store.save(), std::nullopt);
    const fs::path backup = tmp.path / "backups" / "data-2026-06-01.json";
    EXPECT_EQ(read_file(backup), old_text);
    EXPECT_FALSE(fs::equivalent(backup, file));
}

TEST(DailyBackups, NamesAndRotationRule) {
    struct NameCase {
        const char* name;
        std::optional<std::string> date;
    };
    const NameCase names[] = {
        {"data-2026-03-05.json", "2026-03-05"},
        {"data-2024-02-29.json", "2024-02-29"},
        {"data-2026-02-29.json", std::nullopt},
        {"data-2026-13-01.json", std::nullopt},
        {"../data-2026-03-05.json", std::nullopt},
        {"data-2026-03-05.json.partial", std::nullopt},
        {"data.json", std::nullopt},
        {"data-2026-3-5.json", std::nullopt},
    };
    for (const NameCase& c : names) EXPECT_EQ(backup_date(c.name), c.date) << c.name;

    // Gaps: days without saves make no backups, and a week keeps its newest.
    const std::vector<std::string> kept = backups_to_keep(
        {"2026-01-01", "2026-01-02", "2026-01-20", "2026-01-21", "2026-02-03", "2026-02-04", "2026-02-05"},
        "2026-02-05", 2, 2);
    EXPECT_EQ(kept, (std::vector<std::string>{"2026-02-05", "2026-02-04", "2026-02-03", "2026-01-21"}));
}

// The clock ran months ahead for a while (a backup each day and week), then
// was set right: today's backup is made and kept, the rotation up to today
// goes on as before, and the newest of the later-dated ones stay too.
TEST(DailyBackups, BackupsDatedAheadNeverPushTodaysOut) {
    TempDir tmp;
    const fs::path file = tmp.path / "data.json";
    write_file(file, to_json(new_store()));
    const fs::path folder = tmp.path / "backups";
    fs::create_directories(folder);
    std::vector<std::string> ahead;
    for (int d = 1; d <= 7; ++d) ahead.push_back("2027-03-0" + std::to_string(d));
    for (const char* d : {"2027-02-22", "2027-02-15", "2027-02-08", "2027-02-01", "2027-01-25", "2027-01-18",
                          "2027-01-11", "2027-01-04"})
        ahead.push_back(d);
    const std::vector<std::string> before = {"2026-05-31", "2026-05-30", "2026-05-20"};
    for (const auto& d : ahead) write_file(folder / ("data-" + d + ".json"), "{}");
    for (const auto& d : before) write_file(folder / ("data-" + d + ".json"), "{}");

    ASSERT_EQ(keep_backup(file, "2026-06-01", false), BackupMade::copied);
    EXPECT_EQ(read_file(folder / "data-2026-06-01.json"), read_file(file)) << "the one just made is kept";
    const std::set<std::string> expected = {"data-2027-03-07.json", "data-2027-03-06.json", "data-2027-03-05.json",
                                            "data-2027-03-04.json", "data-2027-03-03.json", "data-2027-03-02.json",
                                            "data-2027-03-01.json", "data-2026-06-01.json", "data-2026-05-31.json",
                                            "data-2026-05-30.json", "data-2026-05-20.json"};
    EXPECT_EQ(backup_names(file), expected);

    // A pure rotation with no daily place still keeps today.
    EXPECT_EQ(backups_to_keep({"2027-01-01", "2026-06-01", "2026-05-01"}, "2026-06-01", 0, 0),
              (std::vector<std::string>{"2026-06-01"}));
}
