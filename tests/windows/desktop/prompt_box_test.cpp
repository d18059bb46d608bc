// The box behind the page's prompt(), under Xvfb: it shows the suggested
// text, answers what was typed on OK and nothing on Cancel.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/windows/prompt_box.hpp"

namespace cq {
namespace {

using namespace std::chrono_literals;

struct Seen {
    std::wstring initial;
    bool found = false;
};

// Waits for the box titled `title`, notes the edit field's text, types
// `typed` into it when given and presses `button`.
std::thread answer_box(const std::wstring& title, std::optional<std::wstring> typed, int button, Seen& seen) {
    return std::thread([=, &seen] {
        for (int i = 0; i < 300; ++i) {
            HWND box = ::FindWindowW(L"#32770", title.c_str());
            HWND edit = box != nullptr ? ::FindWindowExW(box, nullptr, L"Edit", nullptr) : nullptr;
            if (edit != nullptr) {
                wchar_t text[256] = L"";
                ::GetWindowTextW(edit, text, 256);
                seen.initial = text;
                seen.found = true;
                if (typed) ::SetWindowTextW(edit, typed->c_str());
                ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
                return;
            }
            std::this_thread::sleep_for(100ms);
        }
    });
}

TEST(WindowsPromptBox, ShowsTheSuggestedTextAndAnswersWhatWasTypedOrNothing) {
    Seen ok_seen;
    std::thread ok = answer_box(L"Copperquill prompt 1", L"Asha Traders \u20b9", IDOK, ok_seen);
    const auto answered = platform::win::prompt_box(nullptr, L"Copperquill prompt 1", L"Name of the firm?", L"Walk-in");
    ok.join();
    EXPECT_TRUE(ok_seen.found);
    EXPECT_EQ(ok_seen.initial, L"Walk-in");
    EXPECT_EQ(answered, std::optional<std::wstring>(L"Asha Traders \u20b9"));

    Seen cancel_seen;
    std::thread cancel = answer_box(L"Copperquill prompt 2", std::nullopt, IDCANCEL, cancel_seen);
    const auto cancelled = platform::win::prompt_box(nullptr, L"Copperquill prompt 2", L"Reason?", L"late");
    cancel.join();
    EXPECT_TRUE(cancel_seen.found);
    EXPECT_EQ(cancelled, std::nullopt);
}

}  // namespace
}  // namespace cq
