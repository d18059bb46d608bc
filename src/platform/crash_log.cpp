#include "platform/crash_log.hpp"

#include "platform/dirs.hpp"
#include "platform/platform.hpp"

namespace cq {

std::string crash_log_entry(std::string_view time_text, std::string_view text) {
    std::string entry;
    entry.reserve(time_text.size() + text.size() + 4);
    entry += '[';
    entry += time_text;
    entry += "] ";
    entry += text;
    entry += '\n';
    return entry;
}

void write_crash_log(std::string_view text) {
    try {
        auto entry = crash_log_entry(platform::local_time_text("%Y-%m-%d %H:%M:%S"), text);
        platform::append_to_file(log_dir() / kCrashLogName, entry);
    } catch (...) {
        // Reporting must never fail in turn (e.g. out of memory).
    }
}

}  // namespace cq
