// Picking the WebView2 runtime from what the registry says and what is on
// disk, and reading the registry keys where EdgeUpdate registers it.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/windows/webview2_runtime.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using platform::win::pick_runtime;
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

struct Case {
    const char* name;
    std::vector<RuntimeRegistration> registry;
    std::vector<fs::path> disk;
    fs::path picked;           // empty: none
    std::string why_contains;  // when none is picked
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
    };
    for (const Case& c : cases) {
        const std::set<fs::path> disk(c.disk.begin(), c.disk.end());
        std::string why;
        const auto runtime = pick_runtime(
            c.registry, [&](const fs::path& p) { return disk.count(p) > 0; }, why);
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
        if (r.where != "HKCU") continue;
        seen = true;
        EXPECT_EQ(r.version, std::optional<std::string>("120.0.2210.91"));
        EXPECT_EQ(r.location, std::optional<fs::path>(folder));
    }
    EXPECT_TRUE(seen);
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, clients.c_str(), KEY_WOW64_32KEY, 0);
    ::RegDeleteKeyExW(HKEY_CURRENT_USER, state.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace
}  // namespace cq
