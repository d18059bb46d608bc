#include "api/report_params.hpp"

#include "api/query_params.hpp"
#include "store/calendar_date.hpp"

namespace cq {

std::string required_date(const Request& req, const char* key) {
    std::optional<std::string> value = query_param(req.query, key);
    if (!value || !is_calendar_date(*value))
        throw Failure(FailureKind::refused, std::string(key) + " must be a date YYYY-MM-DD");
    return *value;
}

std::string optional_param(const Request& req, const char* key) { return query_param(req.query, key).value_or(""); }

DateRange required_period(const Request& req) {
    const bool quarterly = optional_param(req, "quarterly") == "1";
    const std::optional<DateRange> range = return_period_range(optional_param(req, "period"), quarterly);
    if (!range)
        throw Failure(FailureKind::refused,
                      quarterly ? "period must be MMYYYY with the last month of a quarter, from 092017 on"
                                : "period must be MMYYYY, from 072017 on");
    return *range;
}

}  // namespace cq
