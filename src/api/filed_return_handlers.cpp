#include "api/filed_return_handlers.hpp"

#include "api/record_ops.hpp"
#include "books/filed_months.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

FiledMark mark_of(const FiledReturnReq& body) {
    return {body.company_id, body.return_type, body.period, body.ack_no, body.filed_on};
}

}  // namespace

Response handle_list_filed_returns(AppState& state, const Request&) {
    return state.store.read([](const AppData& d) {
        std::vector<FiledReturn> mine;
        const std::string_view company = active_company(d);
        for (const FiledReturn& f : d.filed_returns)
            if (f.company_id == company) mine.push_back(f);
        return Response::json("{\"filed_returns\":" + to_json(mine, WriteOptions{}) + "}");
    });
}

Response handle_mark_filed(AppState& state, const Request& req) {
    return json_answer(mark_filed(state.store, mark_of(decode_body<FiledReturnReq>(req))));
}

Response handle_unmark_filed(AppState& state, const Request& req) {
    const FiledReturnReq body = decode_body<FiledReturnReq>(req);
    return json_answer(unmark_filed(state.store, mark_of(body), body.reason));
}

}  // namespace cq
