// The desktop window on Windows: a Win32 window whose client area is a
// WebView2 web view showing the front end (see window.hpp for the contract).
#pragma once

#include <filesystem>
#include <string>

#include "platform/window.hpp"

namespace cq::platform::win {

inline constexpr const char* kWebView2RequiredTitle = "Copperquill \u2014 WebView2 Required";

// The missing-runtime box's text for the runtime's own description `details`.
std::string webview2_required_text(const std::string& details);

// Shows `url` until the window is closed, then runs reports.before_exit and
// ends the process with exit code 0. Without a usable WebView2 runtime it
// takes the missing-runtime path (crash-log line, Yes/No box offering the
// runtime's download page) and ends the process with exit code 1.
[[noreturn]] void run_webview2_window(const std::string& url, const std::filesystem::path& log_dir,
                                      const window::Reports& reports);

}  // namespace cq::platform::win
