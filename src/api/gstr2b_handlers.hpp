// GSTR-2B: taking in the portal's files, the month's reconciliation with the
// books, pairing by hand and its undoing, the export.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// POST "/api/gstr2b/import", the portal's JSON file as the body:
// {"period","added","total","already"}.
Response handle_gstr2b_import(AppState& state, const Request& req);

// GET "/api/gstr2b?period=YYYY-MM": counts and amounts per status, every
// row (the 2B entry, the bill, the differences), input tax by 2B beside the
// books' own figure, and the bills deferred.
Response handle_gstr2b(AppState& state, const Request& req);

// POST "/api/gstr2b/pair" {"period","entry","document_id"} (document_id ""
// keeps the entry apart from every bill) and "/api/gstr2b/unpair"
// {"period","entry"}.
Response handle_gstr2b_pair(AppState& state, const Request& req);
Response handle_gstr2b_unpair(AppState& state, const Request& req);

// GET "/api/export/gstr2b.xlsx?period=YYYY-MM": the rows as a workbook.
Response handle_export_gstr2b(AppState& state, const Request& req);

}  // namespace cq
