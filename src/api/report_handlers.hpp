// The report endpoints: the GSTR-1 and GSTR-3B returns (screen form and the
// portal's file) and the day book, computed from the store under its read lock.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/reports/gstr1?from=YYYY-MM-DD&to=YYYY-MM-DD: cards and tables (see
// reports/report_tables.hpp); the warnings are the table with id "warnings".
// `limit` (1-1000) pages every table: its rows from `offset` (default 0);
// each table tells its `row_count` and `offset`, its footer and the cards stay
// the whole period's. `table=<id>` answers that table alone (404 for none).
Response handle_gstr1_report(AppState& state, const Request& req);
// GET /api/reports/gstr1/portal?period=MMYYYY[&quarterly=1]: the portal's
// JSON file as an attachment named GSTR1_<gstin>_<MMYYYY>.json; 409 with
// {"error", "documents": [{"id", "number"}]} while documents have lines
// without an HSN/SAC code.
Response handle_gstr1_portal(AppState& state, const Request& req);
// GET /api/reports/gstr3b?period=MMYYYY[&quarterly=1]: the return in the
// portal's shape under "return", and the tables of the screen.
Response handle_gstr3b_report(AppState& state, const Request& req);
// GET /api/reports/gstr3b/portal?period=MMYYYY[&quarterly=1]: the portal's
// JSON as an attachment named GSTR3B_<gstin>_<MMYYYY>.json.
Response handle_gstr3b_portal(AppState& state, const Request& req);
// GET /api/reports/daybook?date=YYYY-MM-DD[&type=<doc_type>]
Response handle_daybook(AppState& state, const Request& req);

}  // namespace cq
