// Calendar dates as the store keeps them: "YYYY-MM-DD" text. This is the one
// rule for what a date is; everything that takes, checks or counts with a
// date (documents, report and books parameters, financial years, backups)
// goes through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cq {

struct CalendarDate {
    int year, month, day;
};

// The date written exactly "YYYY-MM-DD" (ASCII digits, two hyphens, nothing
// around it) that names a day of the Gregorian calendar in the years 0001 to
// 9999: 2024-02-29 is one, 2025-02-29, 2025-02-30, 2025-04-31 and 0000-01-01
// are not. nullopt for any other text.
std::optional<CalendarDate> parse_calendar_date(std::string_view text);

inline bool is_calendar_date(std::string_view text) { return parse_calendar_date(text).has_value(); }

// Days from 1970-01-01 to the date (negative before it), or nullopt when the
// text is not a calendar date.
std::optional<std::int64_t> day_number(std::string_view text);

}  // namespace cq
