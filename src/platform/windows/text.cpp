/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into readable messages.
 * Both conversions ask the API for the length first and then fill a buffer of that size. The two
 * narrowing functions share one helper and differ only in the flag they pass. Error codes wrapped
 * for the standard library carry just the number; the text is looked up when message() is called.
 */
#include "platform/windows/text.hpp"

#include <winsock2.h>
#include <windows.h>

#include <climits>

namespace cq::platform::win {

// Empty, oversized and failed input all give an empty string, so a caller cannot tell them apart
// from the result.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size = static_cast<int>(utf8.size());
    // The length is passed explicitly, so the view needs no terminator and n counts none: the two
    // bytes of "é" give n = 1.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
    return wide;
}

std::wstring widen_lines(std::string_view utf8) {
    std::wstring text;
    for (wchar_t c : widen(utf8)) {
        // "a\nb" becomes "a\r\nb". A CR already in the text is copied as it is, so input should
        // hold bare LF.
        if (c == L'\n') text += L'\r';
        text += c;
    }
    return text;
}

namespace {

std::optional<std::string> to_utf8(std::wstring_view wide, DWORD flags) {
    // The API reports a zero length as an error, which would turn valid empty text into nullopt.
    if (wide.empty()) return std::string();
    if (wide.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    const int size = static_cast<int>(wide.size());
    // With WC_ERR_INVALID_CHARS an unpaired surrogate makes this return 0 and so nullopt; with
    // flags 0 it is replaced.
    const int n = ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::nullopt;
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, flags, wide.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}

}  // namespace

std::string narrow(std::wstring_view wide) { return to_utf8(wide, 0).value_or(std::string()); }

std::optional<std::string> narrow_exact(std::wstring_view wide) { return to_utf8(wide, WC_ERR_INVALID_CHARS); }

namespace {

// The socket errors the server reports, for systems whose message tables
// lack them (Wine's do).
std::string socket_error_text(unsigned long code) {
    switch (code) {
        case WSAEADDRINUSE: return "Address already in use";
        case WSAEACCES: return "Permission denied";
        case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
        case WSAECONNREFUSED: return "Connection refused";
        case WSAECONNRESET: return "Connection reset by peer";
        case WSAETIMEDOUT: return "Connection timed out";
        case WSAENOBUFS: return "No buffer space available";
        case WSAEMFILE: return "Too many open sockets";
        default: return {};
    }
}

}  // namespace

std::string error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    // With ALLOCATE_BUFFER the API stores a pointer to its own LocalAlloc block in this argument,
    // hence the cast and the LocalFree below.
    DWORD n = ::FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (n == 0) {
        // WinHTTP keeps its texts in its own module.
        if (HMODULE winhttp = ::GetModuleHandleW(L"winhttp.dll")) {
            // The flag adds the module's table to the search; the handle is borrowed and needs no
            // FreeLibrary.
            n = ::FormatMessageW(flags | FORMAT_MESSAGE_FROM_HMODULE, winhttp, code, 0,
                                 reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        }
    }
    std::string text;
    if (n != 0 && buffer != nullptr) text = narrow(std::wstring_view(buffer, n));
    if (buffer != nullptr) ::LocalFree(buffer);
    // "Access is denied.\r\n" ends up as "Access is denied", ready to stand inside a longer
    // sentence.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = socket_error_text(code);
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

namespace {

class WindowsErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "windows"; }
    // The cast undoes the one in last_error_code, so codes above INT_MAX come back with the same
    // bits.
    std::string message(int code) const override { return error_text(static_cast<unsigned long>(code)); }
};

}  // namespace

std::error_code last_error_code(unsigned long code) {
    // An std::error_code keeps a pointer to its category and compares categories by address, so
    // there must be one object that outlives the codes.
    static const WindowsErrors category;
    return std::error_code(static_cast<int>(code), category);
}

}  // namespace cq::platform::win
