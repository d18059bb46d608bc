// The UPI payment QR code of a document.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/documents/<id>/upi-qr.svg: the QR code of the UPI link for what is
// still due, as image/svg+xml. 404 when the document or its company is
// unknown, the company has no UPI id, or nothing is due.
Response handle_document_upi_qr(AppState& state, const Request& req);

}  // namespace cq
