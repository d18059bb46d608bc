#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "platform/crash_log.hpp"
#include "platform/failure.hpp"
#include "platform/platform_name.hpp"
#include "support/scoped_env.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

// The crash log of a temporary log directory. Message boxes fall back to
// standard error without a display, so no test waits for a click.
struct CrashLogDir {
    TempDir tmp;
    ScopedEnv env;
    CrashLogDir() {
        env.set("LOCALAPPDATA", tmp.path.string());
        env.set("DISPLAY", std::nullopt);
        env.set("WAYLAND_DISPLAY", std::nullopt);
    }
    fs::path file() const { return tmp.path / "Copperquill" / "crash.log"; }
    std::string text() const { return read_file(file()); }
};

const std::string kStamp = R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] )";

}  // namespace

TEST(CrashLog, EntryFormat) {
    EXPECT_EQ(crash_log_entry("2026-03-05 08:07:09", "one"), "[2026-03-05 08:07:09] one\n");
    EXPECT_EQ(crash_log_entry("2026-03-05 08:07:09", "a\nb"), "[2026-03-05 08:07:09] a\nb\n");
}

TEST(CrashLog, EntriesAreAppendedOldestFirstWithLocalTime) {
    CrashLogDir log;
    write_crash_log("first");
    write_crash_log("second\nline");
    EXPECT_TRUE(std::regex_match(log.text(), std::regex(kStamp + "first\n" + kStamp + "second\nline\n"))) << log.text();
}

TEST(CrashLog, ADeletedLogIsCreatedAgain) {
    CrashLogDir log;
    write_crash_log("first");
    fs::remove_all(log.tmp.path / "Copperquill");
    write_crash_log("again");
    EXPECT_TRUE(std::regex_match(log.text(), std::regex(kStamp + "again\n")));
}

TEST(CrashLog, AnUnwritableLogIsIgnored) {
    TempDir tmp;
    ScopedEnv env;
    write_file(tmp.path / "file", "x");
    env.set("LOCALAPPDATA", (tmp.path / "file").string());  // its folder cannot be made
    EXPECT_NO_THROW(write_crash_log("lost"));
    EXPECT_EQ(read_file(tmp.path / "file"), "x");
}

TEST(CrashLog, AFullLogIsMovedAsideAndANewOneBegun) {
    TempDir tmp;
    const fs::path file = tmp.path / "crash.log", older = tmp.path / "crash.log.1";
    write_file(older, "oldest\n");
    append_crash_entry(file, "one\n", 8);
    append_crash_entry(file, "two\n", 8);  // 4 bytes: under the cap
    EXPECT_EQ(read_file(file), "one\ntwo\n");
    EXPECT_EQ(read_file(older), "oldest\n");
    append_crash_entry(file, "three\n", 8);  // 8 bytes: full, moved aside
    EXPECT_EQ(read_file(file), "three\n");
    EXPECT_EQ(read_file(older), "one\ntwo\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 2);
}

TEST(CrashLog, ConcurrentEntriesNeverInterleave) {
    CrashLogDir log;
    const std::string long_text(3000, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) write_crash_log(long_text);
        });
    for (auto& t : threads) t.join();
    std::istringstream lines(log.text());
    int entries = 0;
    for (std::string line; std::getline(lines, line); ++entries) {
        ASSERT_TRUE(std::regex_match(line.substr(0, 22), std::regex(kStamp))) << line.substr(0, 40);
        ASSERT_EQ(line.substr(22), long_text);
    }
    EXPECT_EQ(entries, 200);
}

TEST(FailureReport, PanicCarriesMessageAndSourceLocation) {
    int line = 0;
    try {
        line = __LINE__ + 1;  // the panic's own line
        panic("ledger out of step");
    } catch (...) {
        const std::string report = failure_report(std::current_exception());
        const std::string expected_prefix =
            "Application panic: ledger out of step\nAt: " + std::string(__FILE__) + ":" + std::to_string(line) + ":";
        EXPECT_EQ(report.substr(0, expected_prefix.size()), expected_prefix) << report;
        EXPECT_TRUE(std::regex_search(report, std::regex(":\\d+:\\d+$"))) << report;
        return;
    }
    FAIL() << "panic did not throw";
}

TEST(FailureReport, FailuresWithoutTextReportUnknownPanic) {
    auto report_of = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return failure_report(std::current_exception());
        }
        return std::string("nothing thrown");
    };
    const std::string unknown = "Application panic: Unknown panic occurred\nAt: ";
    EXPECT_TRUE(
        std::regex_match(report_of([] { panic(""); }), std::regex(unknown + ".*crash_log_test\\.cpp:\\d+:\\d+")));
    EXPECT_EQ(report_of([] { throw 42; }), "Application panic: Unknown panic occurred\nAt: unknown location");
    EXPECT_EQ(report_of([] { throw std::runtime_error("disk gone"); }),
              "Application panic: disk gone\nAt: unknown location");
    EXPECT_EQ(failure_report(nullptr), "Application panic: Unknown panic occurred\nAt: unknown location");
}

TEST(FailureReport, BoxTextHasTheFixedFirstAndLastLines) {
    EXPECT_EQ(fatal_box_text("Application panic: m\nAt: f:1:2"),
              "Copperquill encountered an unexpected error:\n\nApplication panic: m\nAt: f:1:2\n\n"
              "Log saved to: %LOCALAPPDATA%\\Copperquill\\crash.log");
}

TEST(FailureReport, AFailingBackgroundThreadIsReportedAndOnlyThatThreadEnds) {
    CrashLogDir log;
    std::atomic<bool> done{false};
    start_reported_thread([&] {
        struct Flag {
            std::atomic<bool>& f;
            ~Flag() { f = true; }
        } flag{done};
        ensure(false, "stock below zero");
    });
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(done);
    // The report is written right after the thread's work unwinds.
    for (int i = 0; i < 500 && log.text().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::regex_match(log.text(), std::regex(kStamp + "Application panic: stock below zero\nAt: .*"
                                                                 "crash_log_test\\.cpp:\\d+:\\d+\n")))
        << log.text();
}

// Death tests on Windows run the test in a new copy of the program, whose
// crash-log folder is its own, not this test's.
bool death_tests_share_the_folder() { return platform::name != std::string_view("Windows"); }

TEST(FailureHookDeathTest, AnUncaughtFailureOnAnyThreadIsLoggedAndEndsTheProcess) {
    CrashLogDir log;
    EXPECT_EXIT(
        {
            install_failure_hook();
            std::thread([] { panic("index out of range"); }).join();
        },
        testing::ExitedWithCode(70), "");
    if (!death_tests_share_the_folder()) return;
    EXPECT_TRUE(std::regex_match(log.text(), std::regex(kStamp + "Application panic: index out of range\nAt: .*"
                                                                 "crash_log_test\\.cpp:\\d+:\\d+\n")))
        << log.text();
}

TEST(FailureHookDeathTest, TerminateWithoutAFailureReportsUnknownPanic) {
    CrashLogDir log;
    EXPECT_EXIT(
        {
            install_failure_hook();
            std::terminate();
        },
        testing::ExitedWithCode(70), "");
    if (!death_tests_share_the_folder()) return;
    EXPECT_TRUE(std::regex_match(
        log.text(), std::regex(kStamp + "Application panic: Unknown panic occurred\nAt: unknown location\n")))
        << log.text();
}
