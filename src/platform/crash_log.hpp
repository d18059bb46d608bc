// The crash log: "crash.log" in the log directory, appended to. Each entry is
// "[<local %Y-%m-%d %H:%M:%S>] <text>\n", written with a single append so
// entries from several threads never interleave. A log that has reached
// kCrashLogMaxBytes is moved to "crash.log.1" (replacing the one before) and a
// new one begun, so a failure repeated on every request cannot fill the disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cq {

inline constexpr const char* kCrashLogName = "crash.log";
inline constexpr std::uintmax_t kCrashLogMaxBytes = std::uintmax_t{4} << 20;

// The bytes of one entry.
std::string crash_log_entry(std::string_view time_text, std::string_view text);

// Appends `entry` to `file`, first moving a file of `max_bytes` or more to
// "<file>.1". Every failure is ignored.
void append_crash_entry(const std::filesystem::path& file, std::string_view entry, std::uintmax_t max_bytes);

// Appends one entry stamped with the current local time; the folder is created
// when missing. Every failure is ignored.
void write_crash_log(std::string_view text);

}  // namespace cq
