// Which documents a report looks at: the active company's, by status and date.
#pragma once

#include <string_view>

#include "store/company_scope.hpp"
#include "store/records.hpp"

namespace cq {

// Statuses with a meaning for reports: a draft was never issued; a cancelled
// document keeps its number but is no supply.
inline bool is_draft(const Document& doc) { return doc.status == "Draft"; }
inline bool is_cancelled(const Document& doc) { return doc.status == "Cancelled"; }

// Whether a "YYYY-MM-DD" date lies from `from` to `to`, both included.
inline bool date_in(std::string_view date, std::string_view from, std::string_view to) {
    return date >= from && date <= to;
}

}  // namespace cq
