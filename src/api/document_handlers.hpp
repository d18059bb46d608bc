// The document endpoints: list, read, save, delete, the tax preview and the
// number preview.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/documents[?type=<id>]: the active company's documents, oldest
// first, optionally of one type.
// With limit=N (0 to 1000) one page of the active company's documents instead
// (a document without company_id belongs to the active company), filtered by
// the optional offset, q (number, party name or GSTIN, ASCII case ignored),
// type, status, from and to (inclusive YYYY-MM-DD) and ordered by sort=newest
// (default) or oldest date, ties in creation order:
// {"total":N,"totals":{"taxable","tax","grand_total"},"items":[summaries]};
// the totals are of every matching document that is neither a draft nor cancelled.
Response handle_list_documents(AppState& state, const Request& req);
// GET /api/documents/<id>: a document of any company.
Response handle_get_document(AppState& state, const Request& req);
// POST /api/documents: create (empty id) or replace by id. A new document
// belongs to the active company, a stored one keeps its company; stock moves
// by the difference between the document's new and stored stock effect.
Response handle_save_document(AppState& state, const Request& req);
// DELETE /api/documents/<id>: succeeds whether or not the document exists;
// the document's stock effect is reversed.
Response handle_delete_document(AppState& state, const Request& req);
// POST /api/calculate: the computed document; nothing is stored.
Response handle_calculate(AppState& state, const Request& req);
// GET /api/next-invoice-number[?type=<id>][&date=YYYY-MM-DD]:
// {"next_invoice_number":"..."}, for the active company and the financial
// year of the date (today's when absent or not a date).
Response handle_next_invoice_number(AppState& state, const Request& req);
// GET /api/financial-year: {"financial_year":"2026-27","today":"2026-12-15"}
// from the local calendar.
Response handle_financial_year(AppState& state, const Request& req);

// The value of the first "type=" part of a query split at '&' (not decoded),
// or nullopt when there is none.
std::optional<std::string_view> query_type(std::string_view query);
// The same for any name: the value of the first "<name>=" part.
std::optional<std::string_view> query_value(std::string_view query, std::string_view name);

}  // namespace cq
