// Which documents a report looks at: the active company's, by status and date.
#pragma once

#include <string_view>
#include <vector>

#include "store/company_scope.hpp"
#include "store/records.hpp"

namespace cq {
class DocumentIndex;
}

namespace cq {

// Statuses with a meaning for reports: a draft was never issued; a cancelled
// document keeps its number but is no supply.
inline bool is_draft(const Document& doc) { return doc.status == "Draft"; }
inline bool is_cancelled(const Document& doc) { return doc.status == "Cancelled"; }

// Whether a "YYYY-MM-DD" date lies from `from` to `to`, both included.
inline bool date_in(std::string_view date, std::string_view from, std::string_view to) {
    return date >= from && date <= to;
}

// The documents a report over `from` to `to` looks at, in the store's order.
// With the store's document index: the active company's dated in the period
// (and any whose date is no full date), so a report costs its period and an
// empty one nothing; without one, every document. The report still applies
// its own tests of company, date, type and status to each.
std::vector<const Document*> period_documents(const AppData& data, const DocumentIndex* index, std::string_view from,
                                              std::string_view to);

}  // namespace cq
