// copperquill.exe started with its window under Wine, which has no WebView2
// runtime: it must take the missing-runtime path. Run by desktop_test.sh under
// Xvfb, with message boxes going to standard error (answered No) and a
// recording xdg-open first on the search path, which is what Wine's "start"
// of an address ends in: COPPERQUILL_TEST_BROWSER_RECORD names the file it
// writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "support/scoped_env.hpp"
#include "windows/program/program_runner.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

bool appears_within(const fs::path& file, std::chrono::milliseconds wait) {
    for (auto until = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < until;) {
        if (fs::exists(file)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return fs::exists(file);
}

TEST(WindowsWindow, WithoutTheWebView2RuntimeOffersTheDownloadPageAndEnds) {
    const auto record_env = platform::env("COPPERQUILL_TEST_BROWSER_RECORD");
    ASSERT_TRUE(record_env && !record_env->empty()) << "run by tests/windows/desktop_test.sh";
    const fs::path record = platform::path_from_utf8(*record_env);
    fs::remove(record);

    // The recording browser catches an address started the way the program
    // starts the download page, so its silence below means something.
    ASSERT_TRUE(platform::spawn_detached({"cmd", "/c", "start", "https://example.invalid/probe"}));
    ASSERT_TRUE(appears_within(record, 60s)) << "the recording xdg-open was not reached";
    fs::remove(record);

    const fs::path user = platform::temp_dir() / "cq window test";
    fs::remove_all(user);
    test::ScopedEnv env;
    env.set("APPDATA", platform::path_to_utf8(user / "Roaming"));
    env.set("LOCALAPPDATA", platform::path_to_utf8(user / "Local"));
    env.set("COPPERQUILL_BOXES_TO_STDERR", "1");

    test::Program program(L"--port 0");
    const std::optional<DWORD> exit_code = program.wait(120000);
    ASSERT_TRUE(exit_code) << "the program did not end";
    EXPECT_EQ(*exit_code, 1u);
    const std::string output = program.rest_of_output();

    // The crash log: one entry, "[<time>] WebView2 initialization failed: <details>".
    const std::string log = read_all(user / "Local" / "Copperquill" / "crash.log");
    const std::string lead = "WebView2 initialization failed: ";
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(log)) {
        const std::size_t text = line.find("] ");
        if (line.starts_with("[") && text != std::string::npos && line.compare(text + 2, lead.size(), lead) == 0)
            entries.push_back(line.substr(text + 2 + lead.size()));
    }
    ASSERT_EQ(entries.size(), 1u) << log;
    const std::string details = entries[0];
    EXPECT_FALSE(details.empty());

    // The box, on standard error: its title, then its text with the same details.
    const std::string box =
        "Copperquill \u2014 WebView2 Required: "
        "Copperquill requires the Microsoft Edge WebView2 Runtime to display its user interface.\n"
        "\n"
        "Details: " +
        details +
        "\n"
        "\n"
        "Would you like to open the official Microsoft download page to install WebView2?\n";
    std::string normalized;
    for (char c : output)
        if (c != '\r') normalized += c;
    EXPECT_NE(normalized.find(box), std::string::npos) << normalized;

    // Answered No: no browser was started.
    std::this_thread::sleep_for(5s);
    EXPECT_FALSE(fs::exists(record)) << read_all(record);

    std::error_code ec;
    fs::remove_all(user, ec);
}

}  // namespace
}  // namespace cq
