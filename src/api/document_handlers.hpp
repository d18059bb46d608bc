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
