// Which documents a report looks at: the active company's, by status and date.
#pragma once

#include <string_view>

#include "store/records.hpp"

namespace cq {

// The documents a report of the active company looks at: those it issued, and
// those of a store written before documents named their company.
inline std::string_view active_company_id(const AppData& data) {
    return data.active_company_id.empty() ? std::string_view(data.profile.id)
                                          : std::string_view(data.active_company_id);
}
inline bool of_active_company(const Document& doc, const AppData& data) {
    return doc.company_id.empty() || doc.company_id == active_company_id(data);
}

// Statuses with a meaning for reports: a draft was never issued; a cancelled
// document keeps its number but is no supply.
inline bool is_draft(const Document& doc) { return doc.status == "Draft"; }
inline bool is_cancelled(const Document& doc) { return doc.status == "Cancelled"; }

// A calendar date as the store keeps it: "YYYY-MM-DD", a day that exists
// (2025-02-30 and year 0000 do not).
bool is_iso_date(std::string_view text);

// Whether a "YYYY-MM-DD" date lies from `from` to `to`, both included.
inline bool date_in(std::string_view date, std::string_view from, std::string_view to) {
    return date >= from && date <= to;
}

}  // namespace cq
