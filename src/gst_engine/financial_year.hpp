// The Indian financial year: 1 April to 31 March, named by the calendar year
// it starts in. Pure: "today" is always passed in.
#pragma once

#include <string>
#include <string_view>

namespace cq {

// The start year of the financial year holding `date`: 2027-05-10 -> 2027,
// 2027-03-31 -> 2026. A text that is not a calendar date (is_calendar_date:
// 2027-02-30 is none) is replaced by `today` (which the caller takes from the
// local calendar); if that is none either, 2026.
int financial_year_of(std::string_view date, std::string_view today);

// 2026 -> "2026-27" (labels); 2099 -> "2099-00".
std::string financial_year_label(int start_year);
// 2026 -> "26-27" (the {FY} token of an invoice prefix).
std::string financial_year_short(int start_year);

// The month ("YYYY-MM") whose returns are due on `today`: the month before
// until the 20th of a month (the last day for GSTR-3B; GSTR-1 is due on the
// 11th), the month itself from the 21st. "" for a text that is not a
// calendar date.
std::string return_month_of(std::string_view today);

}  // namespace cq
