#include "api/einvoice_handlers.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "api/failure_status.hpp"
#include "api/query_params.hpp"
#include "api/rejected_documents.hpp"
#include "books/books_index.hpp"
#include "books/document_save.hpp"
#include "books/einvoice_save.hpp"
#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/upi.hpp"
#include "reports/einvoice_file.hpp"
#include "store/clock.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kDocumentPath = "/api/documents/";

EwayBillFile file_of(AppState& state, const Request& req) {
    const std::vector<std::string> ids = list_param(req.query, "ids");
    const std::string today = local_date_now();
    return state.store.read([&](const AppData& d) { return build_einvoice_file(d, ids, today); });
}

std::string document_id(const Request& req) {
    std::string_view path = req.path;
    path.remove_prefix(std::min(path.size(), kDocumentPath.size()));
    return decode_path(path.substr(0, path.find('/')));
}

// A copy of the stored document `id`, or not found.
Document stored_copy(AppState& state, const std::string& id) {
    return state.store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        const Document* doc = stored_document(d, books, id);
        if (doc == nullptr) throw Failure(FailureKind::not_found, "Document not found");
        return *doc;
    });
}

}  // namespace

Response handle_einvoice_check(AppState& state, const Request& req) {
    return Response::json(Json{{"documents", rejected_documents_json(file_of(state, req))}}.dump());
}

Response handle_einvoice_file(AppState& state, const Request& req) {
    const EwayBillFile file = file_of(state, req);
    if (!file.rejected.empty()) {
        const Json body{{"error", "The portal would reject " + std::to_string(file.rejected.size()) +
                                      " of the chosen documents: mend them or leave them out"},
                        {"documents", rejected_documents_json(file)}};
        return Response::json(failure_status(FailureKind::conflict), body.dump());
    }
    return Response::attachment("application/json; charset=utf-8", file.file_name, file.json);
}

Response handle_einvoice_answer(AppState& state, const Request& req) {
    if (!valid_utf8(req.body)) throw Failure(FailureKind::refused, "stream did not contain valid UTF-8");
    const std::vector<IrnImported> results = import_einvoice_answer(state.store, req.body);
    Json list = Json::array();
    int stored = 0;
    for (const IrnImported& r : results) {
        list.push_back({{"irn", r.irn}, {"id", r.doc_id}, {"number", r.number}, {"problem", r.problem}});
        stored += r.problem.empty() ? 1 : 0;
    }
    return Response::json(Json{{"results", std::move(list)}, {"stored", stored}}.dump());
}

Response handle_einvoice_qr(AppState& state, const Request& req) {
    const Document doc = stored_copy(state, document_id(req));
    if (doc.einvoice.signed_qr.empty()) throw Failure(FailureKind::not_found, "The document has no signed QR code");
    try {
        return Response::drawn_image("image/svg+xml", qr_svg(doc.einvoice.signed_qr));
    } catch (const std::length_error&) {
        throw Failure(FailureKind::refused, "The signed QR code is too long for a QR code");
    }
}

Response handle_einvoice_cancel(AppState& state, const Request& req) {
    const IrnCancelReq body = decode_body<IrnCancelReq>(req);
    return Response::json(
        to_json(cancel_irn(state.store, document_id(req), body.reason, body.remarks, local_minute_now())));
}

Response handle_einvoice_cancel_file(AppState& state, const Request& req) {
    const Document doc = stored_copy(state, document_id(req));
    if (doc.einvoice.status != kIrnCancelled)
        throw Failure(FailureKind::not_found, "The document's IRN is not cancelled");
    return Response::attachment("application/json; charset=utf-8", "EINV_CANCEL_" + doc.invoice_number + ".json",
                                einvoice_cancel_json(doc));
}

}  // namespace cq
