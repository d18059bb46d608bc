// The platform layer: every OS facility the rest of the program uses. A port
// to another OS adds a folder beside linux/ with its own implementations, and
// leaves the callers alone. On Linux:
//   linux/system.cpp   environment, folders, files, processes, time
//   linux/folder_lock.cpp  the single-instance lock (folder_lock.hpp)
//   linux/secret.cpp   secret protection
//   linux/desktop.cpp  message boxes and the desktop window, loading the
//                      window module (GTK + WebKitGTK, linux/window_module.hpp)
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace cq::platform {

// Paths and UTF-8 text: the program's strings are UTF-8, which a path built
// from a plain string would read in the system's code page on Windows (so
// letters outside it would be lost). These two convert on every system.
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string path_to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The command line as UTF-8 texts, the program's own name first.
std::vector<std::string> arguments(int argc, char** argv);

// Before a process loads a store of `store_bytes` (call first thing, before
// any thread, socket or lock exists): on Linux, when the system gives
// transparent huge pages only on request, a store of tens of megabytes and
// more restarts the program once, the same arguments and the same process,
// with glibc's malloc asking for them. Loading a large store is dominated
// by faulting in fresh memory a 4 KB page at a time; 2 MB pages take that
// to almost nothing. The restarted process puts the environment back as it
// was, so the programs it starts do not inherit the setting. Returns when
// nothing is to be done, in the restarted process, or when the restart
// failed (the load then goes on as it is). Nothing on Windows.
void prepare_heap_for_store(std::uintmax_t store_bytes, char** argv);

// Hands the memory the allocator holds free back to the system: after a load,
// whose parser buffers and passing copies are gone, and after large answers
// (whole lists, reports, backups) have been sent. Glibc keeps what threads
// freed in their arenas until asked; on Windows the process heap is compacted
// (it gives back most of what it can by itself).
void release_free_memory();

// From now on, blocks of a megabyte and more (the text of a whole list, a
// report, a backup) get a mapping of their own, which goes back to the
// system as soon as the block is freed. Glibc otherwise raises that size as
// large blocks come and go, and keeps them in the arena of the thread that
// freed them, where trimming does not reach: a flood of large answers would
// leave the process holding their memory. Nothing on Windows, whose heap
// already gives such blocks their own mappings.
void map_large_blocks_apart();

// std::fopen for a path: `mode` as fopen takes it, always with "b" (no line
// ending is ever translated). Null on failure, with errno set.
std::FILE* open_file(const std::filesystem::path& file, const char* mode);

// An environment variable; nullopt when unset or not valid UTF-8 (an empty
// value counts as set).
std::optional<std::string> env(const char* name);

// Sets an environment variable of this process (nullopt: removes it).
void set_env(const char* name, const std::optional<std::string>& value);

// The user's temporary folder as the OS reports it.
std::filesystem::path temp_dir();

// The user's home folder ("" when unknown). Linux: HOME, else the user
// database's entry; Windows (which sets no HOME): USERPROFILE, else the
// shell's profile folder, else HOMEDRIVE and HOMEPATH.
std::filesystem::path home_dir();

// The user's Documents folder: the shell's known folder on Windows (where
// OneDrive backup or folder redirection may have moved it), home_dir() /
// "Documents" on Linux. Empty when neither can be found.
std::filesystem::path documents_dir();

// Moves `from` onto `to`, replacing a file there, in one step: after a crash
// `to` is either the old file or the new one (Linux: rename; Windows:
// MoveFileExW with replacement and write-through). Empty on success.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Appends `bytes` to `file` (created when missing) with one write in append
// mode, so concurrent appenders never interleave. False on any failure.
bool append_to_file(const std::filesystem::path& file, std::string_view bytes);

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
// telling why. On Windows the arguments are quoted as the C runtime reads
// them back, except for the command shell: {"cmd", "/C", line...} hands the
// line to it unaltered ("cmd /S /C "line"").
bool spawn_detached(const std::vector<std::string>& argv);

// Makes standard output and standard error reach where the user started the
// program from. On Windows the program is a GUI one, with no console of its
// own: output redirected to a file or pipe stays there, otherwise the console
// of the parent (a Command Prompt) is joined. True when standard output goes
// somewhere; false when nothing would show what is printed (started from the
// Start menu). Always true on Linux.
bool connect_standard_output();

// Opens an address in the user's default browser (xdg-open on Linux,
// ShellExecuteW on Windows).
bool open_in_browser(const std::string& url);

// Runs `on_request` once, on a thread of its own, when the system asks the
// program to end (Linux: SIGTERM, SIGINT, SIGHUP; Windows: Ctrl+C, Ctrl+Break, the
// console closed, log-off, shut-down); when it returns, the process ends as
// the request would have ended it. Called once, at start-up.
void watch_exit_requests(std::function<void()> on_request);

enum class BoxButtons { ok, yes_no };
// A modal, topmost message box with an error icon and no owner window. On
// Linux a GTK dialog when a display is available, otherwise the text goes to
// standard error (and yes_no answers no); on Windows MessageBoxW, or standard
// error when COPPERQUILL_BOXES_TO_STDERR is set (for tests: without a desktop
// a box would wait forever). Returns true for OK/Yes.
bool message_box(const std::string& title, const std::string& text, BoxButtons buttons);

// Runs the desktop window showing `url` until it is closed; ends the process
// with exit code 0 when the window closes, after `before_exit`. `log_dir`
// holds the web view's profile ("EBWebView"). Does not return.
[[noreturn]] void run_window(const std::string& url, const std::filesystem::path& log_dir,
                             std::function<void()> before_exit);

}  // namespace cq::platform
