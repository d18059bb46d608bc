// Where a GSTR-3B request takes table 4's other credit from: the books
// (default, "itc=books") or the month's GSTR-2B ("itc=2b").
#pragma once

#include "api/http_types.hpp"
#include "api/report_params.hpp"
#include "reports/gstr3b.hpp"

namespace cq {

// The return of the range; with "itc=2b", table 4's other credit as the
// month's GSTR-2B allows it (books/gstr2b.hpp), the payment following it.
// Refused: another `itc`, or "2b" for a range other than one whole month.
// `index` (optional) lets the return read only its period's documents.
Gstr3bReport gstr3b_for_request(const AppData& data, const Request& req, const DateRange& range,
                                const DocumentIndex* index = nullptr);

}  // namespace cq
