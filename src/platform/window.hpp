// The desktop window: one native window whose whole client area is a web view
// showing the front end. This header carries no toolkit types; the GTK and
// WebKitGTK implementation lives in linux/window_gtk.cpp, the Win32 and
// WebView2 one in windows/webview2_window.cpp.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app_version.hpp"
#include "platform/platform_name.hpp"

namespace cq::window {

// "Copperquill — Professional Windows GST Invoicing & Billing Software (v1.1.0)",
// the system's name in place of "Windows" on the others.
inline std::string title() {
    return std::string("Copperquill \u2014 Professional ") + std::string(platform::name) +
           " GST Invoicing & Billing Software (v" + kAppVersion + ")";
}
inline constexpr int initial_width = 1280;  // logical pixels
inline constexpr int initial_height = 840;
inline constexpr int min_width = 1024;
inline constexpr int min_height = 700;

// The page's language, Indian English: its date inputs read day first, as
// its dates do.
inline constexpr const char* page_language = "en-IN";

// The web view's own profile (cache, local storage) inside the log directory.
inline constexpr const char* profile_folder = "EBWebView";

inline constexpr const char* error_title = "Copperquill Window Error";
// The title of the page's alert, confirm and prompt boxes.
inline constexpr const char* dialog_title = "Copperquill";
// How long the page may take to answer whether the window may close before
// it closes anyway (a page that hangs must not hold the window open).
inline constexpr unsigned close_answer_ms = 3000;
inline constexpr const char* web_view_title = "Copperquill \u2014 Web View Required";

// What the window hands to the rest of the program when it cannot go on.
struct Reports {
    std::function<void(const std::string& text)> crash_log;       // appends one crash-log entry
    std::function<bool(const std::string& url)> open_in_browser;  // the default browser
    std::function<void()> before_exit;                            // run once the window is closed
};

// Shows `url` in the window and runs the event loop on the calling thread
// until the window is closed; then, after `reports.before_exit`, the process
// ends with exit code 0.
//  - No display (or no window): crash-log entry and error box "Failed to
//    create window: " + reason under error_title; exit code 1.
//  - The web view cannot start: crash-log entry "WebKitGTK initialization
//    failed: " + reason and a Yes/No box; Yes opens `url` in the default
//    browser and keeps the process (and so the server) running until it is
//    ended from outside; No ends the process with exit code 1.
//    On Windows: crash-log entry "WebView2 initialization failed: " + reason
//    and a Yes/No box offering Microsoft's download page of the runtime; Yes
//    opens that page; either answer ends the process with exit code 1.
[[noreturn]] void run(const std::string& url, const std::filesystem::path& log_dir, const Reports& reports);

}  // namespace cq::window
