// Time texts written by the server.
#pragma once

#include <chrono>
#include <string>

namespace cq {

// RFC 3339 in UTC with "+00:00" and 0, 3, 6 or 9 fraction digits (trailing
// zero groups dropped), e.g. "2026-03-05T08:37:12.120+00:00".
std::string rfc3339_utc(std::chrono::system_clock::time_point t);
std::string rfc3339_utc_now();

// Local "%Y-%m-%d %H:%M" (stock ledger dates).
std::string local_minute_now();
std::string local_minute(std::chrono::system_clock::time_point t);

// `t` in local time, formatted with strftime's `format`.
std::string local_time_text(std::chrono::system_clock::time_point t, const char* format);

// The local calendar day of `t`: "%Y-%m-%d".
std::string local_date(std::chrono::system_clock::time_point t);

// Today's local calendar date, "%Y-%m-%d" (new documents, financial years).
std::string local_date_now();

// Compact UTC stamp for file names: "20260305T083712Z".
std::string utc_file_stamp_now();
std::string utc_file_stamp(std::chrono::system_clock::time_point t);

}  // namespace cq
