// E-invoices: the check and the INV-01 file of chosen documents, the
// portal's signed answer imported, the IRN's QR code, and its cancellation.
#pragma once

#include <string>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// The body of POST /api/documents/<id>/einvoice-cancel.
struct IrnCancelReq {
    std::string reason, remarks;

    static const auto& fields() {
        using R = IrnCancelReq;
        static const auto f = std::make_tuple(req("reason", &R::reason), opt("remarks", &R::remarks));
        return f;
    }
};

// GET /api/einvoices/check?ids=...: {"documents":[{"id","number","problems"}]}.
Response handle_einvoice_check(AppState& state, const Request& req);
// GET /api/einvoices/file?ids=...: the INV-01 file as an attachment; 409
// with {"error", "documents"} while a chosen document has a problem.
Response handle_einvoice_file(AppState& state, const Request& req);
// POST /api/einvoices/answer (the portal's answer as its body):
// {"results":[{"irn","id","number","problem"}], "stored": n}.
Response handle_einvoice_answer(AppState& state, const Request& req);
// GET /api/documents/<id>/einvoice-qr.svg: the signed QR code as returned, drawn.
Response handle_einvoice_qr(AppState& state, const Request& req);
// POST /api/documents/<id>/einvoice-cancel {"reason","remarks"}: cancels the IRN.
Response handle_einvoice_cancel(AppState& state, const Request& req);
// GET /api/documents/<id>/einvoice-cancel.json: the cancellation for the portal.
Response handle_einvoice_cancel_file(AppState& state, const Request& req);

}  // namespace cq
