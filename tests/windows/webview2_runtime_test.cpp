// Picking the WebView2 runtime from what the registry says and what is on
// disk, and reading the registry keys where EdgeUpdate registers it.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/windows/view_recovery.hpp"
#include "platform/windows/webview2_runtime.hpp"
#include "support/scoped_env.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using platform::win::Channel;
using platform::win::pick_runtime;
using platform::win::RuntimeOverrides;
using platform::win::RuntimeRegistration;

const fs::path kMachineApps = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";
const fs::path kUserApps = L"C:\\Users\\asha\\AppData\\Local\\Microsoft\\EdgeWebView\\Application";

fs::path dll_of(const fs::path& folder) { return folder / L"EBWebView\\x64\\EmbeddedBrowserWebView.dll"; }

// A runtime version installed in `apps`: its folder and its client library.
std::vector<fs::path> installed(const fs::path& apps, const std::string& version) {
    const fs::path folder = apps / platform::path_from_utf8(version);
    return {folder, dll_of(folder)};
}

RuntimeRegistration machine(std::optional<std::string> version, std::optional<fs::path> location = std::nullopt) {
    return {"HKLM", std::move(version), std::move(location), kMachineApps};
}
RuntimeRegistration user(std::optional<std::string> version, std::optional<fs::path> location) {
    return {"HKCU", std::move(version), std::move(location), {}};
}
const fs::path kBetaApps = L"C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application";
const fs::path kCanaryApps = L"C:\\Users\\asha\\AppData\\Local\\Microsoft\\Edge SxS\\Application";
RuntimeRegistration channel(Channel c, const fs::path& apps, std::string version) {
    return {"HKLM", std::move(version), std::nullopt, apps, c};
}

struct Case {
    const char* name;
    std::vector<RuntimeRegistration> registry;
    std::vector<fs::path> disk;
    fs::path picked;           // empty: none
    std::string why_contains;  // when none is picked
    RuntimeOverrides overrides{};
};

TEST(WebView2Runtime, PicksTheNewestRegisteredRuntimeWhoseClientLibraryIsThere) {
    const fs::path user_120 = kUserApps / L"120.0.2210.91";
    std::vector<fs::path> both = installed(kMachineApps, "119.0.2151.58");
    for (const fs::path& p : installed(kUserApps, "120.0.2210.91")) both.push_back(p);
    std::vector<fs::path> folder_only{kMachineApps / L"120.0.2210.91"};

    const std::vector<Case> cases = {
        {"no key", {machine(std::nullopt), user(std::nullopt, std::nullopt)}, {}, {}, "not installed"},
        {"nothing read at all", {}, {}, {}, "not installed"},
        {"uninstalled (pv 0.0.0.0)",
         {machine("0.0.0.0"), user("", std::nullopt)},
         installed(kMachineApps, "0.0.0.0"),
         {},
         "not installed"},
        {"machine only, default folder",
         {machine("120.0.2210.91"), user(std::nullopt, std::nullopt)},
         installed(kMachineApps, "120.0.2210.91"),
         dll_of(kMachineApps / L"120.0.2210.91"),
         ""},
        {"machine only, registered version folder",
         {machine("121.0.1.2", fs::path(L"D:\\WV2\\121.0.1.2"))},
         installed(L"D:\\WV2", "121.0.1.2"),
         dll_of(L"D:\\WV2\\121.0.1.2"),
         ""},
        {"user only, registered parent folder",
         {machine(std::nullopt), user("120.0.2210.91", kUserApps)},
         installed(kUserApps, "120.0.2210.91"),
         dll_of(user_120),
         ""},
        {"both: the newer one",
         {machine("119.0.2151.58"), user("120.0.2210.91", user_120)},
         both,
         dll_of(user_120),
         ""},
        {"version folder missing",
         {machine("120.0.2210.91")},
         {},
         {},
         "folder of the runtime 120.0.2210.91 (HKLM) is missing"},
        {"client library missing", {machine("120.0.2210.91")}, folder_only, {}, "EmbeddedBrowserWebView.dll"},
        {"user registration without a folder",
         {user("120.0.2210.91", std::nullopt)},
         installed(kUserApps, "120.0.2210.91"),
         {},
         "no registered folder"},
        {"the newer one broken, the older one used",
         {machine("119.0.2151.58"), user("120.0.2210.91", user_120)},
         installed(kMachineApps, "119.0.2151.58"),
         dll_of(kMachineApps / L"119.0.2151.58"),
         ""},
        // The loader needs only ClientState's folder, whose name is the version.
        {"ClientState only, no pv",
         {user(std::nullopt, user_120)},
         installed(kUserApps, "120.0.2210.91"),
         dll_of(user_120),
         ""},
        {"ClientState names the EBWebView folder",
         {user(std::nullopt, user_120 / L"EBWebView")},
         installed(kUserApps, "120.0.2210.91"),
         dll_of(user_120),
         ""},
        {"mid-update: pv names the next version, the folder the installed one",
         {user("121.0.2277.83", user_120)},
         installed(kUserApps, "120.0.2210.91"),
         dll_of(user_120),
         ""},
        {"no runtime: the Beta channel",
         {machine(std::nullopt), channel(Channel::beta, kBetaApps, "122.0.2365.16")},
         installed(kBetaApps, "122.0.2365.16"),
         dll_of(kBetaApps / L"122.0.2365.16"),
         ""},
        {"the runtime before Canary",
         {channel(Channel::canary, kCanaryApps, "124.0.2420.0"), machine("120.0.2210.91")},
         [] {
             auto d = installed(kCanaryApps, "124.0.2420.0");
             for (const auto& p : installed(kMachineApps, "120.0.2210.91")) d.push_back(p);
             return d;
         }(),
         dll_of(kMachineApps / L"120.0.2210.91"),
         ""},
        {"least stable first: Canary before the runtime",
         {channel(Channel::canary, kCanaryApps, "124.0.2420.0"), machine("120.0.2210.91")},
         [] {
             auto d = installed(kCanaryApps, "124.0.2420.0");
             for (const auto& p : installed(kMachineApps, "120.0.2210.91")) d.push_back(p);
             return d;
         }(),
         dll_of(kCanaryApps / L"124.0.2420.0"),
         "",
         RuntimeOverrides{std::nullopt, true}},
        {"a fixed runtime folder set: only it",
         {machine("120.0.2210.91")},
         [] {
             auto d = installed(kMachineApps, "120.0.2210.91");
             d.push_back(dll_of(L"D:\\Fixed\\118.0.2088.76"));
             return d;
         }(),
         dll_of(L"D:\\Fixed\\118.0.2088.76"),
         "",
         RuntimeOverrides{fs::path(L"D:\\Fixed\\118.0.2088.76"), false}},
        {"a fixed runtime folder set but empty: no fallback",
         {machine("120.0.2210.91")},
         installed(kMachineApps, "120.0.2210.91"),
         {},
         "browser folder set for this program",
         RuntimeOverrides{fs::path(L"D:\\Fixed\\118.0.2088.76"), false}},
    };
    for (const Case& c : cases) {
        const std::set<fs::path> disk(c.disk.begin(), c.disk.end());
        std::string why;
        const auto runtime = pick_runtime(
            c.registry, c.overrides, [&](const fs::path& p) { return disk.count(p) > 0; }, why);
        if (c.picked.empty()) {
            EXPECT_FALSE(runtime) << c.name;
            EXPECT_NE(why.find(c.why_contains), std::string::npos) << c.name << ": " << why;
        } else {
            ASSERT_TRUE(runtime) << c.name << ": " << why;
            EXPECT_EQ(runtime->client_dll, c.picked) << c.name;
        }
    }
}

// The per-user registration as the runtime's installer writes it, read back
// through the same registry calls the window uses (HKCU of the tests' Wine
// prefix; the keys are removed afterwards).
TEST(WebView2Runtime, ReadsTheVersionAndFolderEdgeUpdateRegisters) {
    const std::wstring id = platform::win::kWebView2ProductId;
    const std::wstring clients = L"Software\\Microsoft\\EdgeUpdate\\Clients\\" + id;
    const std::wstring state = L"Software\\Microsoft\\EdgeUpdate\\ClientState\\" + id;
    const std::wstring version = L"120.0.2210.91";
    const std::wstring folder = L"C:\\Users\\asha\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
    const auto write = [](const std::wstring& key, const wchar_t* name, const std::wstring& value) {
        HKEY opened = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                                    &opened, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(opened);
    };
    HKEY existing = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, clients.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &existing) ==
        ERROR_SUCCESS) {
        ::RegCloseKey(existing);
        GTEST_SKIP() << "a WebView2 runtime is registered for this user; its keys are left alone";
    }
    write(clients, L"pv", version);
    write(state, L"EBWebView", folder);

    bool seen = false;
    for (const RuntimeRegistration& r : platform::win::registered_runtimes()) {
        if (r.where != "HKCU" || r.channel != Channel::stable) continue;
        seen = true;
        EXPECT_EQ(r.version, std::optional<std::string>("120.0.2210.91"));
        EXPECT_EQ(r.location, std::optional<fs::path>(folder));
    }
    EXPECT_TRUE(seen);
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, clients.c_str(), KEY_WOW64_32KEY, 0);
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, state.c_str(), KEY_WOW64_32KEY, 0);
}

// The documented overrides, as environment variables and as policies for
// this executable (the tests' registry; keys removed afterwards).
TEST(WebView2Runtime, ReadsTheOverridesFromTheEnvironmentAndThePolicies) {
    test::ScopedEnv env;
    env.set("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", std::nullopt);
    env.set("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", std::nullopt);
    RuntimeOverrides none = platform::win::runtime_overrides("copperquill.exe");
    EXPECT_FALSE(none.browser_folder);
    EXPECT_FALSE(none.least_stable_first);

    env.set("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Fixed\\118.0.2088.76");
    env.set("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1");
    RuntimeOverrides from_env = platform::win::runtime_overrides("copperquill.exe");
    EXPECT_EQ(from_env.browser_folder, std::optional<fs::path>(fs::path(L"D:\\Fixed\\118.0.2088.76")));
    EXPECT_TRUE(from_env.least_stable_first);

    const std::wstring policies = L"Software\\Policies\\Microsoft\\Edge\\WebView2\\";
    const auto write = [&](const std::wstring& setting, const wchar_t* name, const std::wstring& value) {
        HKEY opened = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (policies + setting).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                    &opened, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(opened);
    };
    write(L"BrowserExecutableFolder", L"copperquill.exe", L"E:\\Policy\\119.0.2151.58");
    write(L"BrowserExecutableFolder", L"other.exe", L"E:\\Other");
    write(L"ReleaseChannelPreference", L"*", L"0");
    RuntimeOverrides from_policy = platform::win::runtime_overrides("copperquill.exe");
    EXPECT_EQ(from_policy.browser_folder, std::optional<fs::path>(fs::path(L"E:\\Policy\\119.0.2151.58")));
    EXPECT_FALSE(from_policy.least_stable_first);  // the policy wins over the environment
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Policies\\Microsoft\\Edge\\WebView2");
}

TEST(WebView2Recovery, BringsThePageOrTheViewBackOnceThenGivesUp) {
    using platform::win::Recovery;
    using platform::win::RecoveryState;
    using namespace platform::win::wv2;
    const struct {
        const char* name;
        ProcessFailedKind kind;
        std::uint64_t last, now;  // last 0: no recovery before
        Recovery answer;
    } cases[] = {
        {"the page's process ended", render_process_exited, 0, 50000, Recovery::reload_page},
        {"the browser process ended", browser_process_exited, 0, 50000, Recovery::recreate_view},
        {"unresponsive: the runtime asks", render_process_unresponsive, 0, 50000, Recovery::none},
        {"the page again, long after", render_process_exited, 10000, 30000, Recovery::reload_page},
        {"the page again, right after", render_process_exited, 45000, 50000, Recovery::give_up},
        {"the browser again, right after", browser_process_exited, 45000, 50000, Recovery::give_up},
    };
    for (const auto& c : cases) {
        RecoveryState state;
        state.recovered_at = c.last;
        EXPECT_EQ(platform::win::after_process_failure(c.kind, c.now, state), c.answer) << c.name;
        if (c.answer == Recovery::reload_page || c.answer == Recovery::recreate_view)
            EXPECT_EQ(state.recovered_at, c.now) << c.name;
    }
    RecoveryState environment;
    EXPECT_EQ(platform::win::after_environment_failure(environment), Recovery::recreate_view);
    EXPECT_EQ(platform::win::after_environment_failure(environment), Recovery::give_up);
}

}  // namespace
}  // namespace cq
