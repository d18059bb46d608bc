// The platform layer: every OS facility the rest of the program uses. A port
// to another OS replaces the platform_* and window_* files, not their callers.
//   platform_linux.cpp         environment, folders, files, locks, processes, time
//   platform_secret_linux.cpp  secret protection
//   platform_desktop.cpp       message boxes and the desktop window, loading the
//                              window module (GTK + WebKitGTK, window_module.hpp)
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq::platform {

// An environment variable; nullopt when unset or not valid UTF-8 (an empty
// value counts as set).
std::optional<std::string> env(const char* name);

// The user's temporary folder as the OS reports it.
std::filesystem::path temp_dir();

// The user's home folder ("" when unknown).
std::filesystem::path home_dir();

// Appends `bytes` to `file` (created when missing) with one write in append
// mode, so concurrent appenders never interleave. False on any failure.
bool append_to_file(const std::filesystem::path& file, std::string_view bytes);

// The single-instance lock: an exclusive advisory lock on `file` (created when
// missing), taken without waiting and held until the process ends. Once taken,
// the file's content is replaced by `content`.
enum class LockOutcome { taken, held_elsewhere, unavailable };
LockOutcome lock_instance_file(const std::filesystem::path& file, std::string_view content);

// Local time formatted with strftime (e.g. "%Y-%m-%d %H:%M:%S").
std::string local_time_text(const char* format);

// Protects a secret for this user (AES-256-GCM under a per-user key kept in a
// 0600 file). The result carries a marker prefix and is base64 text.
std::string protect_secret(std::string_view clear);
// Reverses protect_secret; false when `stored` is not in protected form or
// cannot be opened with this user's key.
bool unprotect_secret(std::string_view stored, std::string& clear);
// True when `stored` carries the protected-form marker (whether or not it opens).
bool is_protected_form(std::string_view stored);

// Starts a detached process without a console window; does not wait. False
// when it could not be started (a program not found included), with errno
// telling why.
bool spawn_detached(const std::vector<std::string>& argv);

// Opens an address in the user's default browser (xdg-open on Linux).
bool open_in_browser(const std::string& url);

enum class BoxButtons { ok, yes_no };
// A modal, topmost message box with an error icon; a GTK dialog when a display
// is available, otherwise the text goes to standard error (and yes_no answers
// no). Returns true for OK/Yes.
bool message_box(const std::string& title, const std::string& text, BoxButtons buttons);

// Runs the desktop window showing `url` until it is closed; ends the process
// with exit code 0 when the window closes, after `before_exit`. `log_dir`
// holds the web view's profile ("EBWebView"). Does not return.
[[noreturn]] void run_window(const std::string& url, const std::filesystem::path& log_dir,
                             std::function<void()> before_exit);

}  // namespace cq::platform
