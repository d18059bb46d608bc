// The crash log: "crash.log" in the log directory, appended to and never
// rewritten. Each entry is "[<local %Y-%m-%d %H:%M:%S>] <text>\n", written with
// a single append so entries from several threads never interleave.
#pragma once

#include <string>
#include <string_view>

namespace cq {

inline constexpr const char* kCrashLogName = "crash.log";

// The bytes of one entry.
std::string crash_log_entry(std::string_view time_text, std::string_view text);

// Appends one entry stamped with the current local time; the folder is created
// when missing. Every failure is ignored.
void write_crash_log(std::string_view text);

}  // namespace cq
