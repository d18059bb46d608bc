#include "api/eway_handlers.hpp"

#include <nlohmann/json.hpp>

#include "api/failure_status.hpp"
#include "api/query_params.hpp"
#include "api/rejected_documents.hpp"
#include "books/eway_bill_save.hpp"
#include "reports/eway_bill_file.hpp"
#include "store/clock.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kDocumentPath = "/api/documents/";

template <class Build>
Response file_answer(AppState& state, const Request& req, Build build) {
    const std::vector<std::string> ids = list_param(req.query, "ids");
    const std::string today = local_date_now();
    const EwayBillFile file = state.store.read([&](const AppData& d) { return build(d, ids, today); });
    if (!file.rejected.empty()) {
        const Json body{{"error", "The portal would reject " + std::to_string(file.rejected.size()) +
                                      " of the chosen documents: mend them or leave them out"},
                        {"documents", rejected_documents_json(file)}};
        return Response::json(failure_status(FailureKind::conflict), body.dump());
    }
    return Response::attachment("application/json; charset=utf-8", file.file_name, file.json);
}

// The document id of "/api/documents/<id>/<suffix>".
std::string document_id(const Request& req) {
    std::string_view path = req.path;
    path.remove_prefix(std::min(path.size(), kDocumentPath.size()));
    return decode_path(path.substr(0, path.find('/')));
}

}  // namespace

Response handle_eway_bill_check(AppState& state, const Request& req) {
    const std::vector<std::string> ids = list_param(req.query, "ids");
    const std::string today = local_date_now();
    const EwayBillFile file = state.store.read([&](const AppData& d) { return build_eway_bill_file(d, ids, today); });
    return Response::json(Json{{"documents", rejected_documents_json(file)}}.dump());
}

Response handle_eway_bill_file(AppState& state, const Request& req) {
    return file_answer(state, req, [](const AppData& d, const std::vector<std::string>& ids, std::string_view today) {
        return build_eway_bill_file(d, ids, today);
    });
}

Response handle_eway_vehicle_file(AppState& state, const Request& req) {
    return file_answer(state, req, [](const AppData& d, const std::vector<std::string>& ids, std::string_view today) {
        return build_vehicle_update_file(d, ids, today);
    });
}

Response handle_record_eway_bill(AppState& state, const Request& req) {
    const EwayAnswerReq body = decode_body<EwayAnswerReq>(req);
    return Response::json(to_json(record_eway_bill(state.store, document_id(req), body.answer, local_minute_now())));
}

Response handle_record_vehicle_update(AppState& state, const Request& req) {
    return Response::json(
        to_json(record_vehicle_update(state.store, document_id(req), decode_body<VehicleUpdate>(req))));
}

}  // namespace cq
