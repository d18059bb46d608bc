// The window module: GTK, WebKitGTK and everything drawn with them (the
// desktop window, message boxes) live in a shared library of their own,
// libcopperquill_window.so beside the executable, loaded only when a window or
// a box is shown. A headless process never maps the toolkit.
//
// The module exports one C symbol, entry_symbol, a function returning the
// table below. The table carries the program version it was built for: the
// loader refuses a module from another build.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.hpp"
#include "platform/window.hpp"

namespace cq::window_module {

inline constexpr const char* file_name = "libcopperquill_window.so";
inline constexpr const char* entry_symbol = "copperquill_window_module";

struct Entry {
    const char* app_version;  // kAppVersion of the module's build
    bool (*message_box)(const std::string& title, const std::string& text, platform::BoxButtons buttons);
    // Does not return (see window::run).
    void (*run)(const std::string& url, const std::filesystem::path& log_dir, const window::Reports& reports);
};

using EntryFunction = const Entry* (*)();

}  // namespace cq::window_module
