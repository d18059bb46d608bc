// Text at the edges of the Windows API: the program keeps UTF-8 everywhere,
// Windows takes and gives UTF-16. Every path, name and message crosses here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace cq::platform::win {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::wstring widen(std::string_view utf8);

// UTF-8 text with LF line breaks to UTF-16 with CR LF ones, as Windows draws
// line breaks in message boxes.
std::wstring widen_lines(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view wide);

// UTF-16 to UTF-8, nullopt when the text holds an unpaired surrogate.
std::optional<std::string> narrow_exact(std::wstring_view wide);

// The system's text for an error code (GetLastError, WSAGetLastError,
// WinHTTP codes), without the trailing line break; "error <code>" when the
// system has none.
std::string error_text(unsigned long code);

// An error code of GetLastError as an std::error_code whose message() is the
// system's text.
std::error_code last_error_code(unsigned long code);

}  // namespace cq::platform::win
