// Message boxes and the desktop window on Windows (the window itself is in
// webview2_window.cpp).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/crash_log.hpp"
#include "platform/platform.hpp"
#include "platform/window.hpp"
#include "platform/windows/text.hpp"
#include "platform/windows/webview2_window.hpp"

namespace cq::platform {

namespace {

// Set (to any value) by the tests: a box then goes to standard error and is
// answered as if dismissed (OK, or No), since without a desktop a box would
// wait forever for a click.
bool boxes_to_standard_error() {
    const auto value = env("COPPERQUILL_BOXES_TO_STDERR");
    return value && !value->empty();
}

}  // namespace

bool message_box(const std::string& title, const std::string& text, BoxButtons buttons) {
    if (boxes_to_standard_error()) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return buttons == BoxButtons::ok;
    }
    const std::wstring wide_title = win::widen(title);
    const std::wstring wide_text = win::widen_lines(text);
    const UINT style =
        MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND | (buttons == BoxButtons::yes_no ? MB_YESNO : MB_OK);
    const int answer = ::MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), style);
    return answer == IDOK || answer == IDYES;
}

void run_window(const std::string& url, const std::filesystem::path& log_dir, std::function<void()> before_exit) {
    const window::Reports reports{
        .crash_log = [](const std::string& text) { write_crash_log(text); },
        .open_in_browser = [](const std::string& address) { return open_in_browser(address); },
        .before_exit = std::move(before_exit),
    };
    win::run_webview2_window(url, log_dir, reports);
}

}  // namespace cq::platform
