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

// Whether the query asks, with eway=due, for the documents that need an
// e-way bill and have none recorded; another value of eway is refused with 400.
bool eway_due_param(const Request& req);

// Whether the query asks, with einvoice=due, for the documents to report to
// the invoice registration portal that have no IRN; another value is refused.
bool einvoice_due_param(const Request& req);

// Adds those filters to `query` for the documents of `data` (read under the
// same lock the query runs under).
void keep_due(DocumentQuery& query, const AppData& data, bool eway_due, bool einvoice_due);

}  // namespace cq
