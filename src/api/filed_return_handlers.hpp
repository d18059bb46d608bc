// The filed-months endpoints: marking a month's GSTR-1 or GSTR-3B as filed
// on the portal, unmarking it (with the reason kept), and listing the marks
// of the active company.
#pragma once

#include <string>

#include "api/app_state.hpp"
#include "api/http_types.hpp"
#include "store/fields.hpp"

namespace cq {

// The body of a mark or unmark: `return_type` "GSTR-1" or "GSTR-3B",
// `period` "YYYY-MM"; optionally the portal's acknowledgement and the filing
// date (mark), the reason (unmark, required there), the company (else the
// active one).
struct FiledReturnReq {
    std::string company_id, return_type, period, ack_no, filed_on, reason;

    static const auto& fields() {
        using R = FiledReturnReq;
        static const auto f = std::make_tuple(opt("company_id", &R::company_id), req("return_type", &R::return_type),
                                              req("period", &R::period), opt("ack_no", &R::ack_no),
                                              opt("filed_on", &R::filed_on), opt("reason", &R::reason));
        return f;
    }
};

// GET "/api/returns/filed": {"filed_returns": [...]} of the active company,
// marked and unmarked ones, in the order they were marked.
Response handle_list_filed_returns(AppState& state, const Request& req);
// POST "/api/returns/filed": the entry made.
Response handle_mark_filed(AppState& state, const Request& req);
// POST "/api/returns/unfiled": the entry as unmarked.
Response handle_unmark_filed(AppState& state, const Request& req);

}  // namespace cq
