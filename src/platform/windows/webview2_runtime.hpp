// Finding the installed WebView2 runtime as the SDK's loader does, without its
// loader library: the Evergreen runtime registers itself with EdgeUpdate under
// its product id, for the machine (HKLM, 32-bit registry view) or for one user
// (HKCU): "Clients\{id}" holds its version ("pv"), "ClientState\{id}" the
// folder of that version ("EBWebView"). The client library that creates
// environments is EBWebView\x64\EmbeddedBrowserWebView.dll inside that folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cq::platform::win {

// The Evergreen WebView2 runtime's product id in EdgeUpdate.
inline constexpr const wchar_t* kWebView2ProductId = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// What one registry root says about the runtime.
struct RuntimeRegistration {
    std::string where;                              // "HKLM" or "HKCU", for messages
    std::optional<std::string> version;             // Clients\{id} "pv"
    std::optional<std::filesystem::path> location;  // ClientState\{id} "EBWebView"
    std::filesystem::path default_location;         // where the installer puts versions when it names none
};

struct WebViewRuntime {
    std::string version;
    std::filesystem::path client_dll;
};

// The client library inside a version's folder.
std::filesystem::path client_dll_in(const std::filesystem::path& version_folder);

// The newest registered runtime whose client library is there. A version that
// is empty or 0.0.0.0 counts as not installed (what an uninstall leaves). The
// version's folder is the registered location when it ends in the version,
// else the version's folder inside it (or inside the default location when
// none is registered). nullopt with `why` saying what was missing.
std::optional<WebViewRuntime> pick_runtime(const std::vector<RuntimeRegistration>& registrations,
                                           const std::function<bool(const std::filesystem::path&)>& exists,
                                           std::string& why);

// The registrations of this machine and user, read from the registry.
std::vector<RuntimeRegistration> registered_runtimes();

}  // namespace cq::platform::win
