// Finding the installed WebView2 runtime as the SDK's loader does, without its
// loader library. The Evergreen runtime registers itself with EdgeUpdate under
// its product id, for the machine (HKLM, 32-bit registry view) or for one user
// (HKCU): "ClientState\{id}" holds the folder of the installed version
// ("EBWebView"), whose name is the version; "Clients\{id}" its version again
// ("pv"), which the loader does not need and which may name the next version
// while an update is under way. Where no runtime is installed, the loader
// falls back to the Microsoft Edge Beta, Dev and Canary channels, which carry
// the same client library. The client library that creates environments is
// EBWebView\x64\EmbeddedBrowserWebView.dll inside a version's folder.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cq::platform::win {

// The Evergreen WebView2 runtime's product id in EdgeUpdate.
inline constexpr const wchar_t* kWebView2ProductId = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// The channels in the loader's default order, most stable first.
enum class Channel { stable, beta, dev, canary };

// What one registry root says about one channel.
struct RuntimeRegistration {
    std::string where;                              // "HKLM" or "HKCU", for messages
    std::optional<std::string> version;             // Clients\{id} "pv"
    std::optional<std::filesystem::path> location;  // ClientState\{id} "EBWebView"
    std::filesystem::path default_location;         // where the installer puts versions when it names none
    Channel channel = Channel::stable;
};

// What the documented overrides say: the environment variables
// WEBVIEW2_BROWSER_EXECUTABLE_FOLDER and WEBVIEW2_RELEASE_CHANNEL_PREFERENCE,
// or the same settings as policies in the registry (which win).
struct RuntimeOverrides {
    std::optional<std::filesystem::path> browser_folder;  // a fixed runtime's folder: only it is used
    bool least_stable_first = false;                      // preference 1: Canary, Dev, Beta, then the runtime
};

struct WebViewRuntime {
    std::string version;
    std::filesystem::path client_dll;
};

// The client library inside a version's folder.
std::filesystem::path client_dll_in(const std::filesystem::path& version_folder);

// The runtime the loader would take. With a browser folder named, that folder
// or nothing. Otherwise the channels in order (most or least stable first),
// and in the first channel that has one, its newest runtime whose client
// library is there. A registration's version folder is its registered
// location: the version folder itself (its name is the version, whatever
// "pv" says), the "EBWebView" folder inside it, or the folder holding the
// versions (then "pv" names the one); without a location, "pv" inside the
// default location. A version that is empty or 0.0.0.0 counts as not
// installed (what an uninstall leaves). nullopt with `why` saying what was
// missing.
std::optional<WebViewRuntime> pick_runtime(const std::vector<RuntimeRegistration>& registrations,
                                           const RuntimeOverrides& overrides,
                                           const std::function<bool(const std::filesystem::path&)>& exists,
                                           std::string& why);

// The registrations of this machine and user for every channel, read from the registry.
std::vector<RuntimeRegistration> registered_runtimes();

// The overrides of this process: the policies under
// Software\Policies\Microsoft\Edge\WebView2 (HKLM, then HKCU; the value named
// after the executable's file name, else "*"), else the environment variables.
RuntimeOverrides runtime_overrides(const std::string& exe_name);

}  // namespace cq::platform::win
