#include "store/calendar_date.hpp"

#include <chrono>

namespace cq {
namespace {

// The number written by text[from, from + count), or nullopt when a character is not a digit.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::chrono::year_month_day ymd_of(const CalendarDate& d) {
    using namespace std::chrono;
    return year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)}, day{static_cast<unsigned>(d.day)}};
}

}  // namespace

std::optional<CalendarDate> parse_calendar_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (!y || !m || !d || *y < 1) return std::nullopt;
    const CalendarDate date{*y, *m, *d};
    if (!ymd_of(date).ok()) return std::nullopt;
    return date;
}

std::optional<std::int64_t> day_number(std::string_view text) {
    const std::optional<CalendarDate> d = parse_calendar_date(text);
    if (!d) return std::nullopt;
    return std::chrono::sys_days{ymd_of(*d)}.time_since_epoch().count();
}

}  // namespace cq
