#include "platform/windows/webview2_runtime.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/platform.hpp"
#include "platform/windows/text.hpp"

namespace cq::platform::win {

namespace fs = std::filesystem;

namespace {

// "120.0.2210.91" as numbers; parts that are not numbers count as 0.
std::vector<unsigned long> version_parts(const std::string& version) {
    std::vector<unsigned long> parts;
    std::stringstream in(version);
    for (std::string part; std::getline(in, part, '.');) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(part.c_str(), &end, 10);
        parts.push_back(end != part.c_str() ? n : 0);
    }
    return parts;
}

bool installed_version(const std::optional<std::string>& version);
bool installed_version(const std::string& version) { return installed_version(std::optional<std::string>(version)); }

bool installed_version(const std::optional<std::string>& version) {
    if (!version || version->empty()) return false;
    for (unsigned long part : version_parts(*version))
        if (part != 0) return true;
    return false;
}

bool newer(const std::string& a, const std::string& b) {
    std::vector<unsigned long> x = version_parts(a), y = version_parts(b);
    const std::size_t n = std::max(x.size(), y.size());
    x.resize(n);
    y.resize(n);
    return x > y;
}

}  // namespace

fs::path client_dll_in(const fs::path& version_folder) {
    return version_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

namespace {

// "120.0.2210.91": digits and dots, at least one dot.
bool looks_like_version(const std::string& text) {
    if (text.empty() || text.find('.') == std::string::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

const char* channel_name(Channel c) {
    switch (c) {
        case Channel::stable: return "WebView2 Runtime";  // unused in messages: see label_of
        case Channel::beta: return "Edge Beta";
        case Channel::dev: return "Edge Dev";
        case Channel::canary: return "Edge Canary";
    }
    return "";
}

// "HKLM" for the runtime, "Edge Beta, HKLM" for a channel: for messages.
std::string label_of(const RuntimeRegistration& r) {
    if (r.channel == Channel::stable) return r.where;
    return std::string(channel_name(r.channel)) + ", " + r.where;
}

// The version folder and its version, from what one registration says.
std::optional<std::pair<fs::path, std::string>> version_folder_of(const RuntimeRegistration& r,
                                                                  std::vector<std::string>& problems) {
    const std::string label = label_of(r);
    if (r.location && !r.location->empty()) {
        fs::path folder = *r.location;
        if (path_to_utf8(folder.filename()) == "EBWebView") folder = folder.parent_path();
        const std::string named = path_to_utf8(folder.filename());
        if (looks_like_version(named)) {
            if (!installed_version(named)) return std::nullopt;
            return std::make_pair(folder, named);
        }
        if (!installed_version(r.version)) return std::nullopt;
        return std::make_pair(folder / path_from_utf8(*r.version), *r.version);
    }
    if (!installed_version(r.version)) return std::nullopt;
    if (r.default_location.empty()) {
        problems.push_back("the runtime " + *r.version + " (" + label + ") has no registered folder");
        return std::nullopt;
    }
    return std::make_pair(r.default_location / path_from_utf8(*r.version), *r.version);
}

}  // namespace

std::optional<WebViewRuntime> pick_runtime(const std::vector<RuntimeRegistration>& registrations,
                                           const RuntimeOverrides& overrides,
                                           const std::function<bool(const fs::path&)>& exists, std::string& why) {
    if (overrides.browser_folder) {
        const fs::path dll = client_dll_in(*overrides.browser_folder);
        if (exists(dll)) return WebViewRuntime{path_to_utf8(overrides.browser_folder->filename()), dll};
        why = "the WebView2 browser folder set for this program (" + path_to_utf8(*overrides.browser_folder) +
              ") lacks " + path_to_utf8(dll);
        return std::nullopt;
    }
    std::vector<Channel> order{Channel::stable, Channel::beta, Channel::dev, Channel::canary};
    if (overrides.least_stable_first) std::reverse(order.begin(), order.end());
    std::vector<std::string> problems;
    for (const Channel channel : order) {
        std::optional<WebViewRuntime> best;
        for (const RuntimeRegistration& r : registrations) {
            if (r.channel != channel) continue;
            const auto found = version_folder_of(r, problems);
            if (!found) continue;
            const auto& [folder, version] = *found;
            const std::string label = label_of(r);
            if (!exists(folder)) {
                problems.push_back("the folder of the runtime " + version + " (" + label +
                                   ") is missing: " + path_to_utf8(folder));
                continue;
            }
            const fs::path dll = client_dll_in(folder);
            if (!exists(dll)) {
                problems.push_back("the runtime " + version + " (" + label + ") lacks " + path_to_utf8(dll));
                continue;
            }
            if (!best || newer(version, best->version)) best = WebViewRuntime{version, dll};
        }
        if (best) return best;
    }
    if (problems.empty()) {
        why = "the Microsoft Edge WebView2 Runtime is not installed";
    } else {
        why.clear();
        for (const std::string& p : problems) why += (why.empty() ? "" : "; ") + p;
    }
    return std::nullopt;
}

namespace {

// A text value under HKLM or HKCU in the 32-bit view, where EdgeUpdate keeps
// its keys; nullopt when the key or the value is missing.
std::optional<std::wstring> registry_text(HKEY root, const std::wstring& key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &opened) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(512, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    DWORD type = 0;
    LSTATUS status = ::RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    ::RegCloseKey(opened);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

// A policy value as text: REG_SZ as it is, REG_DWORD as its decimal digits.
// Policies live in the registry's native view.
std::optional<std::wstring> registry_value(HKEY root, const std::wstring& key, const wchar_t* name) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
    std::wstring value(1024, L'\0');
    DWORD bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    DWORD type = 0;
    const LSTATUS status =
        ::RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes);
    ::RegCloseKey(opened);
    if (status != ERROR_SUCCESS) return std::nullopt;
    if (type == REG_DWORD && bytes == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, value.data(), sizeof number);
        return std::to_wstring(number);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

fs::path local_app_data() {
    if (auto dir = env("LOCALAPPDATA"); dir && !dir->empty()) return path_from_utf8(*dir);
    return home_dir() / L"AppData" / L"Local";
}

fs::path program_files_x86() {
    if (auto dir = env("ProgramFiles(x86)"); dir && !dir->empty()) return path_from_utf8(*dir);
    return fs::path(L"C:\\Program Files (x86)");
}

}  // namespace

std::vector<RuntimeRegistration> registered_runtimes() {
    const fs::path machine_apps = program_files_x86() / L"Microsoft";
    const fs::path user_apps = local_app_data() / L"Microsoft";
    // The product ids EdgeUpdate registers each channel under, and where its
    // installer puts the versions for the machine and for one user.
    const struct {
        Channel channel;
        const wchar_t* id;
        const wchar_t* folder;
    } channels[] = {
        {Channel::stable, kWebView2ProductId, L"EdgeWebView"},
        {Channel::beta, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", L"Edge Beta"},
        {Channel::dev, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"Edge Dev"},
        {Channel::canary, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", L"Edge SxS"},
    };
    const struct {
        HKEY root;
        const char* name;
    } roots[] = {{HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_CURRENT_USER, "HKCU"}};
    std::vector<RuntimeRegistration> found;
    for (const auto& c : channels) {
        const std::wstring clients = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + c.id;
        const std::wstring state = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + c.id;
        for (const auto& [root, name] : roots) {
            RuntimeRegistration r;
            r.where = name;
            r.channel = c.channel;
            if (auto pv = registry_text(root, clients, L"pv")) r.version = narrow(*pv);
            if (auto folder = registry_text(root, state, L"EBWebView")) r.location = fs::path(*folder);
            // Without a recorded folder the versions sit in the installer's own place.
            r.default_location = (root == HKEY_LOCAL_MACHINE ? machine_apps : user_apps) / c.folder / L"Application";
            found.push_back(std::move(r));
        }
    }
    return found;
}

RuntimeOverrides runtime_overrides(const std::string& exe_name) {
    RuntimeOverrides o;
    const std::wstring exe = widen(exe_name);
    const auto policy = [&](const wchar_t* setting) -> std::optional<std::wstring> {
        const std::wstring key = std::wstring(L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\") + setting;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
            for (const std::wstring& name : {exe, std::wstring(L"*")})
                if (auto value = registry_value(root, key, name.c_str())) return value;
        return std::nullopt;
    };
    if (auto folder = policy(L"BrowserExecutableFolder"); folder && !folder->empty()) {
        o.browser_folder = fs::path(*folder);
    } else if (auto env_folder = env("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"); env_folder && !env_folder->empty()) {
        o.browser_folder = path_from_utf8(*env_folder);
    }
    if (auto preference = policy(L"ReleaseChannelPreference")) {
        o.least_stable_first = *preference == L"1";
    } else if (auto env_preference = env("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE")) {
        o.least_stable_first = *env_preference == "1";
    }
    return o;
}

}  // namespace cq::platform::win
