#include "platform/dirs.hpp"

#include <optional>
#include <system_error>

#include "platform/platform.hpp"

namespace cq {
namespace fs = std::filesystem;

namespace {

constexpr const char* kFolder = "Copperquill";

// The Windows-style variables: set means present and valid UTF-8.
std::optional<fs::path> from_env(const char* name, const char* folder) {
    if (auto value = platform::env(name)) return platform::path_from_utf8(*value) / folder;
    return std::nullopt;
}

// The XDG variables: per their convention an empty or relative value is
// ignored; otherwise the home-relative default applies.
std::optional<fs::path> from_xdg(const char* name, const char* home_relative) {
    if (auto value = platform::env(name)) {
        fs::path p = platform::path_from_utf8(*value);
        if (p.is_absolute()) return p / kFolder;
    }
    fs::path home = platform::home_dir();
    if (home.empty()) return std::nullopt;
    return home / home_relative / kFolder;
}

fs::path created(fs::path dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);  // failure ignored
    return dir;
}

}  // namespace

fs::path data_dir() {
    auto dir = from_env("APPDATA", kFolder);
    if (!dir) dir = from_env("LOCALAPPDATA", kFolder);
    if (!dir) dir = from_env("USERPROFILE", ".copperquill");
    if (!dir) dir = from_xdg("XDG_DATA_HOME", ".local/share");
    if (!dir) dir = platform::temp_dir() / kFolder;
    return created(std::move(*dir));
}

fs::path log_dir() {
    auto dir = from_env("LOCALAPPDATA", kFolder);
    if (!dir) dir = from_env("APPDATA", kFolder);
    if (!dir) dir = from_xdg("XDG_STATE_HOME", ".local/state");
    if (!dir) dir = platform::temp_dir() / kFolder;
    return created(std::move(*dir));
}

}  // namespace cq
