// Message boxes and the desktop window on Windows.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/crash_log.hpp"
#include "platform/platform.hpp"
#include "platform/window.hpp"
#include "platform/windows/text.hpp"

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
    // Windows draws line breaks in a box from CR LF.
    std::wstring wide_text;
    for (wchar_t c : win::widen(text)) {
        if (c == L'\n') wide_text += L'\r';
        wide_text += c;
    }
    const UINT style = MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND | (buttons == BoxButtons::yes_no ? MB_YESNO : MB_OK);
    const int answer = ::MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), style);
    return answer == IDOK || answer == IDYES;
}

void run_window(const std::string&, const std::filesystem::path&, std::function<void()>) {
    // The WebView2 window is not part of this build yet: a windowed start
    // says so instead of showing nothing.
    const std::string text =
        "Failed to create window: this build of Copperquill has no window yet; start it with --headless and "
        "open the address it prints in a browser";
    write_crash_log(text);
    message_box(window::error_title, text, BoxButtons::ok);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace cq::platform
