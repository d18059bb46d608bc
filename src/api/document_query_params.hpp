// The query parameters of the document register, shared by its pages
// (GET /api/documents?limit=…) and its exports (GET /api/export/documents.*),
// so that an export holds exactly the documents the register shows.
#pragma once

#include <string_view>

#include "api/http_types.hpp"
#include "store/document_query.hpp"

namespace cq {

// limit (0-1000, default 0), offset, q, type, status, from, to (YYYY-MM-DD)
// and sort (newest or oldest, `default_sort` when absent); anything malformed
// is refused with 400 naming the parameter.
DocumentQuery document_query_of(const Request& req, std::string_view default_sort);

}  // namespace cq
