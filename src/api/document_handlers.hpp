// The document endpoints: list, read, save, delete, the tax preview and the
// number preview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/documents[?type=<id>]: every document, oldest first, optionally of one type.
// With limit=N (0 to 1000) one page of the active company's documents instead
// (a document without company_id belongs to the active company), filtered by
// the optional offset, q (number, party name or GSTIN, ASCII case ignored),
// type, status, from and to (inclusive YYYY-MM-DD) and ordered by sort=newest
// (default) or oldest date, ties in creation order:
// {"total":N,"totals":{"taxable","tax","grand_total"},"items":[summaries]};
// the totals are of every matching document that is not cancelled.
Response handle_list_documents(AppState& state, const Request& req);
// GET /api/documents/<id>
Response handle_get_document(AppState& state, const Request& req);
// POST /api/documents: create (empty id) or replace by id.
Response handle_save_document(AppState& state, const Request& req);
// DELETE /api/documents/<id>: succeeds whether or not the document exists.
Response handle_delete_document(AppState& state, const Request& req);
// POST /api/calculate: the computed document; nothing is stored.
Response handle_calculate(AppState& state, const Request& req);
// GET /api/next-invoice-number[?type=<id>]: {"next_invoice_number":"..."}.
Response handle_next_invoice_number(AppState& state, const Request& req);

// The value of the first "type=" part of a query split at '&' (not decoded),
// or nullopt when there is none.
std::optional<std::string_view> query_type(std::string_view query);

}  // namespace cq
