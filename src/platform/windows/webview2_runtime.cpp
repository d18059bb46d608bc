#include "platform/windows/webview2_runtime.hpp"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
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

std::optional<WebViewRuntime> pick_runtime(const std::vector<RuntimeRegistration>& registrations,
                                           const std::function<bool(const fs::path&)>& exists, std::string& why) {
    std::optional<WebViewRuntime> best;
    std::vector<std::string> problems;
    for (const RuntimeRegistration& r : registrations) {
        if (!installed_version(r.version)) continue;
        fs::path folder;
        if (r.location && !r.location->empty()) {
            folder = *r.location;
            if (path_to_utf8(folder.filename()) != *r.version) folder /= path_from_utf8(*r.version);
        } else if (!r.default_location.empty()) {
            folder = r.default_location / path_from_utf8(*r.version);
        } else {
            problems.push_back("the runtime " + *r.version + " (" + r.where + ") has no registered folder");
            continue;
        }
        if (!exists(folder)) {
            problems.push_back("the folder of the runtime " + *r.version + " (" + r.where +
                               ") is missing: " + path_to_utf8(folder));
            continue;
        }
        const fs::path dll = client_dll_in(folder);
        if (!exists(dll)) {
            problems.push_back("the runtime " + *r.version + " (" + r.where + ") lacks " + path_to_utf8(dll));
            continue;
        }
        if (!best || newer(*r.version, best->version)) best = WebViewRuntime{*r.version, dll};
    }
    if (best) return best;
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

fs::path program_files_x86() {
    if (auto dir = env("ProgramFiles(x86)"); dir && !dir->empty()) return path_from_utf8(*dir);
    return fs::path(L"C:\\Program Files (x86)");
}

}  // namespace

std::vector<RuntimeRegistration> registered_runtimes() {
    const std::wstring clients = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + kWebView2ProductId;
    const std::wstring state = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + kWebView2ProductId;
    std::vector<RuntimeRegistration> found;
    const struct {
        HKEY root;
        const char* name;
    } roots[] = {{HKEY_LOCAL_MACHINE, "HKLM"}, {HKEY_CURRENT_USER, "HKCU"}};
    for (const auto& [root, name] : roots) {
        RuntimeRegistration r;
        r.where = name;
        if (auto pv = registry_text(root, clients, L"pv")) r.version = narrow(*pv);
        if (auto folder = registry_text(root, state, L"EBWebView")) r.location = fs::path(*folder);
        // A machine-wide install without a recorded folder sits in the
        // installer's own place.
        if (root == HKEY_LOCAL_MACHINE)
            r.default_location = program_files_x86() / L"Microsoft" / L"EdgeWebView" / L"Application";
        found.push_back(std::move(r));
    }
    return found;
}

}  // namespace cq::platform::win
