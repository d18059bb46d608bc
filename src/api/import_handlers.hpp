// Importing and exporting the master lists as sheets: the templates, the
// export of every record, the preview of a sheet and its import.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/import/template?kind=products|customers|suppliers&format=csv|xlsx":
// the empty sheet with the kind's columns.
Response handle_import_template(AppState& state, const Request& req);

// GET "/api/export/masters?kind=...&format=csv|xlsx": every record of the
// kind in the template's columns.
Response handle_export_masters(AppState& state, const Request& req);

// POST "/api/import/preview" and "/api/import/commit", the sheet's bytes as
// the body; the query names `kind`, `format` (csv, xlsx), `duplicates`
// (skip, update), `columns` (a JSON object of the field each column fills,
// by the column's position: {"3":"hsn_sac","5":""}) and `leave_out`
// ("1": rows with problems are left out). The preview answers the match,
// the counts and the rows (every row with a problem or a duplicate, and the
// first kPreviewRows of the others); the commit answers the counts and the
// name of the copy that undoes it.
Response handle_import_preview(AppState& state, const Request& req);
Response handle_import_commit(AppState& state, const Request& req);

inline constexpr std::size_t kPreviewRows = 200;
// The most rows with problems or duplicates the preview lists.
inline constexpr std::size_t kPreviewMarkedRows = 1000;

}  // namespace cq
