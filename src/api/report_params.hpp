// The query parameters the report and export endpoints share; a missing or
// malformed one is refused with 400.
#pragma once

#include <string>

#include "api/http_types.hpp"
#include "reports/gstr1.hpp"

namespace cq {

// A "YYYY-MM-DD" parameter that must be present.
std::string required_date(const Request& req, const char* key);
// The dates of the return period in `period` (MMYYYY): a month, or with
// `quarterly=1` the quarter ending in that month.
DateRange required_period(const Request& req);
// An optional parameter, "" when absent.
std::string optional_param(const Request& req, const char* key);

}  // namespace cq
