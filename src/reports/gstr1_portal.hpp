// The GSTR-1 return as the JSON file the GST portal's offline tool imports:
// `gstin`, `fp` (MMYYYY), then `b2b`, `b2cl`, `b2cs`, `exp`, `nil`, `cdnr`,
// `cdnur`, `hsn` (`hsn_b2b` and `hsn_b2c` from May 2025, `data` before) and
// `doc_issue`, each left out when empty. Dates are dd-mm-yyyy, `pos` two
// digits, amounts rounded to paise, item rows numbered from 1 within their
// document. Supplies within the state carry `camt` and `samt`, others `iamt`.
// B2CS rows are net of the notes netted into them; rows left negative and
// HSN rows whose code is not of 4, 6 or 8 digits are left out (the report
// lists them as warnings). A report with `missing_hsn` must be mended first:
// the caller refuses it.
#pragma once

#include <string>
#include <string_view>

#include "reports/gstr1.hpp"

namespace cq {

std::string gstr1_portal_json(const Gstr1Report& report, std::string_view fp);

// The attachment's file name: "GSTR1_<gstin>_<MMYYYY>.json".
std::string gstr1_portal_file_name(const Gstr1Report& report, std::string_view fp);

}  // namespace cq
