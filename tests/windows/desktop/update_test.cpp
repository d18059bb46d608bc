// The update path of the program under Wine, end to end: a headless program
// checks a loopback update server, verifies the manifest's signature (made
// with a key this test makes; the test host build of the program is given its
// public half), downloads the package and checks its SHA-256, then installs
// it with the silent command through the command shell and ends; the shell
// waits, runs msiexec and starts the installed program (copperquill.exe from
// the package). The package is the per-user MSI of this build, labelled with
// a newer version (built by cmake/windows_tests.cmake); Wine lacks
// timeout.exe, so a stand-in is put first on the search path.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "api/updater_fixture.hpp"
#include "platform/http_client.hpp"
#include "platform/platform.hpp"
#include "platform/windows/text.hpp"
#include "support/scoped_env.hpp"
#include "support/update_signer.hpp"
#include "updater/file_digest.hpp"
#include "windows/program/program_runner.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs a command line and waits for it; its exit code, or -1.
long run_and_wait(std::wstring line) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &process))
        return -1;
    ::WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<long>(code);
}

// Whether a process of copperquill.exe runs (in this Wine prefix: only ours).
bool program_running() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && !found; more = ::Process32NextW(snapshot, &entry))
        found = ::_wcsicmp(entry.szExeFile, L"copperquill.exe") == 0;
    ::CloseHandle(snapshot);
    return found;
}

// The address line's base ("http://127.0.0.1:PORT") and the connection
// token it carries ("...:PORT/?token=TOKEN"), sent as "Authorization: Bearer".
struct Address {
    std::string base;
    net::Headers token;
};

Address address_of(test::Program& program) {
    const std::string line = program.first_line();
    const std::string lead = "Copperquill running in headless mode at ";
    const std::size_t query = line.find("/?token=");
    if (line.rfind(lead, 0) != 0 || query == std::string::npos)
        throw std::runtime_error("unexpected first line: " + line);
    return {line.substr(lead.size(), query - lead.size()), {{"Authorization", "Bearer " + line.substr(query + 8)}}};
}

template <class Condition>
bool within(std::chrono::seconds limit, Condition condition) {
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (condition()) return true;
        std::this_thread::sleep_for(250ms);
    }
    return condition();
}

TEST(WindowsUpdate, ChecksDownloadsVerifiesInstallsSilentlyAndStartsTheInstalledProgram) {
    const fs::path package_file = platform::path_from_utf8(COPPERQUILL_UPDATE_PACKAGE);
    const std::string package = testing::read_file(package_file);
    ASSERT_FALSE(package.empty()) << COPPERQUILL_UPDATE_PACKAGE;
    const std::string msi = platform::win::narrow(package_file.wstring());

    // msiexec installs for this user into the prefix's own LOCALAPPDATA, where
    // the install command also looks for the program.
    const auto local = platform::env("LOCALAPPDATA");
    ASSERT_TRUE(local && !local->empty());
    const fs::path installed = platform::path_from_utf8(*local) / "Programs" / "Copperquill" / "copperquill.exe";
    const fs::path crash_log = platform::path_from_utf8(*local) / "Copperquill" / "crash.log";
    const test::UpdateSigner key;
    testing::FakeUpdateServer server{key};
    server.offer(COPPERQUILL_UPDATE_VERSION, sha256_hex(package));
    server.set_package(200, package);

    // The data folder is the test's own; the program runs with the same
    // environment as the install and the uninstall.
    const fs::path data = platform::temp_dir() / "cq update test";
    std::error_code ec;
    fs::remove_all(data, ec);
    test::ScopedEnv env;
    env.set("APPDATA", platform::path_to_utf8(data));
    env.set("COPPERQUILL_UPDATE_URL", server.base());
    env.set("COPPERQUILL_TEST_UPDATE_KEY", key.public_key_text());
    env.set("PATH", std::string(COPPERQUILL_STANDINS) + ";" + platform::env("PATH").value_or(""));

    const auto uninstall = [&] { run_and_wait(L"msiexec /x \"" + package_file.wstring() + L"\" /qn"); };
    uninstall();  // a leftover of an earlier run would prove nothing
    ASSERT_FALSE(fs::exists(installed));
    fs::remove(crash_log, ec);
    fs::remove_all(platform::path_from_utf8(*local) / "Copperquill" / "updates", ec);

    test::Program program(COPPERQUILL_TEST_HOST_EXE, L"--headless --port 0");
    const Address address = address_of(program);
    const std::string& base = address.base;
    const net::HttpResult checked = net::post_json(base + "/api/updater/check", "{}", address.token, 30000);
    ASSERT_TRUE(checked.ok()) << checked.error << " " << checked.body;
    nlohmann::json status;
    ASSERT_TRUE(within(120s, [&] {
        const net::HttpResult answer = net::get(base + "/api/updater/status", address.token, 10000);
        if (!answer.ok()) return false;
        status = nlohmann::json::parse(answer.body);
        return status.value("state", "") == "ready";
    })) << status.dump();
    EXPECT_EQ(server.package_requests().size(), 1u);

    const net::HttpResult install = net::post_json(base + "/api/updater/install", "{}", address.token, 30000);
    ASSERT_TRUE(install.ok()) << install.error << " " << install.body;
    const std::optional<DWORD> ended = program.wait(30000);
    ASSERT_TRUE(ended) << "the program did not end for the install";
    EXPECT_EQ(*ended, 0u);

    // The shell installs the package and starts the installed program, which
    // (Wine has no WebView2) writes its missing-runtime entry.
    EXPECT_TRUE(within(240s, [&] { return fs::exists(installed); })) << platform::path_to_utf8(installed);
    EXPECT_TRUE(within(
        120s,
        [&] { return testing::read_file(crash_log).find("] WebView2 initialization failed: ") != std::string::npos; }))
        << "the installed program was not started: " << testing::read_file(crash_log);

    // The started program ends by itself once its box is answered; until then
    // its file cannot be removed.
    EXPECT_TRUE(within(90s, [] { return !program_running(); }));
    uninstall();
    EXPECT_FALSE(fs::exists(installed));
    fs::remove_all(data, ec);
}

}  // namespace
}  // namespace cq
