// A modal box asking for one line of text (the page's prompt()): the message,
// an edit field holding `initial`, OK and Cancel. Built from an in-memory
// dialog template, so the program needs no resource file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace cq::platform::win {

// The text entered, or nullopt when cancelled (or the box cannot be shown).
std::optional<std::wstring> prompt_box(HWND owner, const std::wstring& title, const std::wstring& message,
                                       const std::wstring& initial);

}  // namespace cq::platform::win
