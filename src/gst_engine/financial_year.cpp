#include "gst_engine/financial_year.hpp"

#include <cstdio>

#include "store/calendar_date.hpp"

namespace cq {
namespace {

std::string two_digits(int n) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", ((n % 100) + 100) % 100);
    return buf;
}

}  // namespace

int financial_year_of(std::string_view date, std::string_view today) {
    std::optional<CalendarDate> d = parse_calendar_date(date);
    if (!d) d = parse_calendar_date(today);
    if (!d) return 2026;
    return d->month >= 4 ? d->year : d->year - 1;
}

std::string financial_year_label(int start_year) {
    return std::to_string(start_year) + "-" + two_digits(start_year + 1);
}

std::string financial_year_short(int start_year) { return two_digits(start_year) + "-" + two_digits(start_year + 1); }

std::string return_month_of(std::string_view today) {
    const std::optional<CalendarDate> d = parse_calendar_date(today);
    if (!d) return {};
    int year = d->year, month = d->month;
    if (d->day <= 20 && --month == 0) {
        month = 12;
        --year;
    }
    return std::to_string(year) + "-" + two_digits(month);
}

}  // namespace cq
