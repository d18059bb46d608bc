// Windows implementation of the platform layer (everything but message boxes
// and the window, which live in desktop.cpp, and secret protection, which
// lives in secret.cpp).
#include "platform/platform.hpp"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/windows/text.hpp"

namespace cq::platform {
namespace fs = std::filesystem;
using win::narrow_exact;
using win::widen;

std::vector<std::string> arguments(int, char**) {
    // argv holds the command line in the ANSI code page; the wide one is whole.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> args;
    if (wide == nullptr) return args;
    for (int i = 0; i < count; ++i) args.push_back(win::narrow(wide[i]));
    ::LocalFree(wide);
    return args;
}

std::FILE* open_file(const fs::path& file, const char* mode) {
    std::wstring wide_mode = widen(mode);
    if (wide_mode.find(L'b') == std::wstring::npos) wide_mode += L'b';
    return ::_wfopen(file.c_str(), wide_mode.c_str());
}

std::optional<std::string> env(const char* name) {
    const std::wstring wide_name = widen(name);
    ::SetLastError(ERROR_SUCCESS);
    DWORD n = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0) {
        // Set to an empty value, or not set at all.
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(n, L'\0');
    n = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
    value.resize(n);
    return narrow_exact(value);
}

void set_env(const char* name, const std::optional<std::string>& value) {
    const std::wstring wide_name = widen(name);
    if (value) {
        const std::wstring wide_value = widen(*value);
        ::SetEnvironmentVariableW(wide_name.c_str(), wide_value.c_str());
    } else {
        ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
    }
}

fs::path temp_dir() {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (n == 0 || n > MAX_PATH + 1) return fs::path(L"C:\\Windows\\Temp");
    return fs::path(std::wstring(buffer, n));
}

namespace {

// FOLDERID_Profile, spelled out so that no GUID library is needed.
constexpr KNOWNFOLDERID kProfileFolder = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
// FOLDERID_Documents.
constexpr KNOWNFOLDERID kDocumentsFolder = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

fs::path known_folder(const KNOWNFOLDERID& id) {
    PWSTR known = nullptr;
    const HRESULT found = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &known);
    fs::path folder = SUCCEEDED(found) && known != nullptr ? fs::path(known) : fs::path();
    ::CoTaskMemFree(known);  // whether or not the call succeeded
    return folder;
}

}  // namespace

fs::path home_dir() {
    if (auto profile = env("USERPROFILE"); profile && !profile->empty()) return path_from_utf8(*profile);
    // Without the variable (a stripped environment) the shell still knows the profile folder.
    if (fs::path profile = known_folder(kProfileFolder); !profile.empty()) return profile;
    auto drive = env("HOMEDRIVE"), home = env("HOMEPATH");
    if (drive && home && !home->empty()) return path_from_utf8(*drive + *home);
    return {};
}

fs::path documents_dir() {
    if (fs::path documents = known_folder(kDocumentsFolder); !documents.empty()) return documents;
    const fs::path home = home_dir();
    return home.empty() ? home : home / "Documents";
}

std::string local_time_text(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_s(&tm, &now);
    char buf[128];
    const std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::error_code replace_file(const fs::path& from, const fs::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return win::last_error_code(::GetLastError());
    return {};
}

bool append_to_file(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // Append access (no write access): every write goes to the end. Others
    // may read, write or delete the file meanwhile. Read access only for the
    // lock below, which Windows grants to handles that read or write.
    HANDLE h = ::CreateFileW(file.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Appenders take turns: an append is not one step everywhere (Wine finds
    // the end and writes there in two, so two appenders can land on the same
    // end). The lock covers one byte far past any real end, since a Windows
    // lock keeps others from reading or writing what it covers. Without the
    // lock (a file system that has none) the write still goes ahead.
    OVERLAPPED turn{};
    turn.OffsetHigh = 0x40000000;
    const bool locked = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn) != 0;
    DWORD written = 0;
    const bool ok = bytes.size() <= MAXDWORD &&
                    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (locked) ::UnlockFileEx(h, 0, 1, 0, &turn);
    ::CloseHandle(h);
    return ok;
}

namespace {

// One argument as the C runtime's parser reads it back (CommandLineToArgvW):
// quoted when it holds blanks or quotes, backslashes doubled only where they
// precede a quote.
void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool is_command_shell(const std::string& program) {
    std::string name = path_to_utf8(path_from_utf8(program).filename());
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name == "cmd" || name == "cmd.exe";
}

bool is_run_switch(const std::string& arg) { return arg == "/C" || arg == "/c"; }

// The command shell parses its own command line: what follows "/C" is handed
// to it as one line, unaltered, inside the quotes "/S" tells it to strip.
std::wstring command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    append_quoted(line, widen(argv[0]));
    if (argv.size() >= 3 && is_command_shell(argv[0]) && is_run_switch(argv[1])) {
        line += L" /S /C \"";
        for (std::size_t i = 2; i < argv.size(); ++i) {
            if (i > 2) line += L' ';
            line += widen(argv[i]);
        }
        line += L'"';
        return line;
    }
    for (std::size_t i = 1; i < argv.size(); ++i) {
        line += L' ';
        append_quoted(line, widen(argv[i]));
    }
    return line;
}

int errno_for(DWORD err) {
    switch (err) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_BAD_EXE_FORMAT: return ENOEXEC;
        default: return EIO;
    }
}

}  // namespace

bool connect_standard_output() {
    const auto goes_somewhere = [] {
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        return out != nullptr && out != INVALID_HANDLE_VALUE && ::GetFileType(out) != FILE_TYPE_UNKNOWN;
    };
    if (goes_somewhere()) return true;  // a file or pipe the starter handed over
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    FILE* reopened = nullptr;
    if (::freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) return false;
    ::freopen_s(&reopened, "CONOUT$", "w", stderr);
    return true;
}

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::wstring line = command_line(argv);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // No console window, its own process group (Ctrl+C here does not reach
    // it), no inherited handles (our sockets and lock stay ours).
    const DWORD flags = CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &process)) {
        errno = errno_for(::GetLastError());
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

bool open_in_browser(const std::string& url) {
    const std::wstring wide = widen(url);
    const auto result =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace cq::platform
