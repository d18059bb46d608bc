#include "platform/crash_log.hpp"

#include <mutex>
#include <system_error>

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

void append_crash_entry(const std::filesystem::path& file, std::string_view entry, std::uintmax_t max_bytes) {
    try {
        {
            // One thread moves a full log aside; the others then append to the new one.
            static std::mutex rotating;
            std::lock_guard lock(rotating);
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(file, ec);
            if (!ec && size >= max_bytes) {
                std::filesystem::path older = file;
                older += ".1";
                std::filesystem::rename(file, older, ec);
            }
        }
        platform::append_to_file(file, entry);
    } catch (...) {}
}

void write_crash_log(std::string_view text) {
    try {
        auto entry = crash_log_entry(platform::local_time_text("%Y-%m-%d %H:%M:%S"), text);
        append_crash_entry(log_dir() / kCrashLogName, entry, kCrashLogMaxBytes);
    } catch (...) {
        // Reporting must never fail in turn (e.g. out of memory).
    }
}

}  // namespace cq
