#include "gst_engine/financial_year.hpp"

#include <cstdio>

namespace cq {
namespace {

bool all_digits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int number_of(std::string_view digits) {
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    return n;
}

std::string two_digits(int n) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", ((n % 100) + 100) % 100);
    return buf;
}

}  // namespace

std::optional<CalendarDate> parse_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
    if (!all_digits(y) || !all_digits(m) || !all_digits(d)) return std::nullopt;
    const CalendarDate date{number_of(y), number_of(m), number_of(d)};
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
    return date;
}

int financial_year_of(std::string_view date, std::string_view today) {
    std::optional<CalendarDate> d = parse_date(date);
    if (!d) d = parse_date(today);
    if (!d) return 2026;
    return d->month >= 4 ? d->year : d->year - 1;
}

std::string financial_year_label(int start_year) {
    return std::to_string(start_year) + "-" + two_digits(start_year + 1);
}

std::string financial_year_short(int start_year) {
    return two_digits(start_year) + "-" + two_digits(start_year + 1);
}

}  // namespace cq
