// The export endpoints: the document register, the day book and the GSTR-1
// tables as CSV and as Excel workbooks, sent as attachments.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

enum class ExportFormat { csv, xlsx };

// GET /api/export/documents.{csv,xlsx}?from=&to=&type=&status=&q= (all optional)
template <ExportFormat F>
Response handle_export_documents(AppState& state, const Request& req);
// GET /api/export/daybook.{csv,xlsx}?date=YYYY-MM-DD[&type=]
template <ExportFormat F>
Response handle_export_daybook(AppState& state, const Request& req);
// GET /api/export/gstr1.xlsx?from=&to=: every GSTR-1 table, one sheet each.
Response handle_export_gstr1_workbook(AppState& state, const Request& req);
// GET /api/export/gstr3b.xlsx?period=MMYYYY[&quarterly=1]: the GSTR-3B tables.
Response handle_export_gstr3b_workbook(AppState& state, const Request& req);
// GET /api/export/gstr1/<table id>.csv?from=&to=: one GSTR-1 table.
Response handle_export_gstr1_table(AppState& state, const Request& req);

}  // namespace cq
