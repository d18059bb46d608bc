// E-way bills: the check and the portal's bulk files of chosen documents,
// and what the portal answered, recorded on a document.
#pragma once

#include <string>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// The body of POST /api/documents/<id>/eway-bill: the portal's answer as
// the user pasted or typed it.
struct EwayAnswerReq {
    std::string answer;

    static const auto& fields() {
        using R = EwayAnswerReq;
        static const auto f = std::make_tuple(req("answer", &R::answer));
        return f;
    }
};

// GET /api/eway-bills/check?ids=<id>,<id>...: {"documents":[{"id","number",
// "problems":[...]}...]} for every chosen document the portal would reject.
Response handle_eway_bill_check(AppState& state, const Request& req);
// GET /api/eway-bills/file?ids=...: the bulk-generation file as an
// attachment; 409 with {"error", "documents"} while a chosen document has a
// problem.
Response handle_eway_bill_file(AppState& state, const Request& req);
// GET /api/eway-bills/vehicle-file?ids=...: the bulk vehicle-update file, the
// same way.
Response handle_eway_vehicle_file(AppState& state, const Request& req);

// POST /api/documents/<id>/eway-bill {"answer": text}: records the bill.
Response handle_record_eway_bill(AppState& state, const Request& req);
// POST /api/documents/<id>/vehicle-update (a VehicleUpdate): records a vehicle change.
Response handle_record_vehicle_update(AppState& state, const Request& req);

}  // namespace cq
