#include "store/clock.hpp"

#include <cstdio>
#include <ctime>

namespace cq {

std::string rfc3339_utc(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ns_total = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    long long secs = ns_total / 1000000000;
    long long ns = ns_total % 1000000000;
    if (ns < 0) {
        ns += 1000000000;
        --secs;
    }
    const std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::string out(buf, n);
    if (ns != 0) {
        char frac[16];
        std::snprintf(frac, sizeof frac, ".%09lld", ns);
        std::string f(frac);
        // Drop trailing zero groups of three: 9, 6 or 3 digits remain.
        while (f.size() > 4 && f.compare(f.size() - 3, 3, "000") == 0) f.resize(f.size() - 3);
        out += f;
    }
    out += "+00:00";
    return out;
}

std::string rfc3339_utc_now() { return rfc3339_utc(std::chrono::system_clock::now()); }

namespace {

// `t` formatted with strftime, in local time or in UTC.
std::string format_time(std::chrono::system_clock::time_point t, bool local, const char* format) {
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    if (local) localtime_r(&tt, &tm);
    else gmtime_r(&tt, &tm);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

}  // namespace

std::string local_minute_now() { return local_minute(std::chrono::system_clock::now()); }

std::string local_minute(std::chrono::system_clock::time_point t) { return format_time(t, true, "%Y-%m-%d %H:%M"); }

std::string local_time_text(std::chrono::system_clock::time_point t, const char* format) {
    return format_time(t, true, format);
}

std::string local_date(std::chrono::system_clock::time_point t) { return format_time(t, true, "%Y-%m-%d"); }

std::string utc_file_stamp_now() { return utc_file_stamp(std::chrono::system_clock::now()); }

std::string utc_file_stamp(std::chrono::system_clock::time_point t) { return format_time(t, false, "%Y%m%dT%H%M%SZ"); }

std::string local_date_now() { return local_date(std::chrono::system_clock::now()); }

}  // namespace cq
