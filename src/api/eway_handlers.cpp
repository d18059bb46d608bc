#include "api/eway_handlers.hpp"

#include <nlohmann/json.hpp>

#include "api/failure_status.hpp"
#include "api/query_params.hpp"
#include "books/eway_bill_save.hpp"
#include "reports/eway_bill_file.hpp"
#include "store/clock.hpp"

namespace cq {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kDocumentPath = "/api/documents/";

// The ids of `ids=a,b,c`, empty parts left out.
std::vector<std::string> ids_param(const Request& req) {
    const std::string text = query_param(req.query, "ids").value_or("");
    std::vector<std::string> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string id = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!id.empty()) ids.push_back(std::move(id));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return ids;
}

Json rejected_json(const EwayBillFile& file) {
    Json documents = Json::array();
    for (const EwayDocProblems& d : file.rejected)
        documents.push_back({{"id", d.doc_id}, {"number", d.number}, {"problems", d.problems}});
    return documents;
}

template <class Build>
Response file_answer(AppState& state, const Request& req, Build build) {
    const std::vector<std::string> ids = ids_param(req);
    const std::string today = local_date_now();
    const EwayBillFile file = state.store.read([&](const AppData& d) { return build(d, ids, today); });
    if (!file.rejected.empty()) {
        const Json body{{"error", "The portal would reject " + std::to_string(file.rejected.size()) +
                                      " of the chosen documents: mend them or leave them out"},
                        {"documents", rejected_json(file)}};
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
    const std::vector<std::string> ids = ids_param(req);
    const std::string today = local_date_now();
    const EwayBillFile file = state.store.read([&](const AppData& d) { return build_eway_bill_file(d, ids, today); });
    return Response::json(Json{{"documents", rejected_json(file)}}.dump());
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
