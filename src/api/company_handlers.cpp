#include "api/company_handlers.hpp"

#include <nlohmann/json.hpp>

#include "api/record_ops.hpp"
#include "books/company_save.hpp"

namespace cq {

Response handle_list_companies(AppState& state, const Request&) {
    // A generic JSON object (keys sorted) built from each company's own form.
    auto answer = state.store.read([](const AppData& d) {
        nlohmann::json companies = nlohmann::json::array();
        for (const Profile& p : d.companies) companies.push_back(nlohmann::json::parse(to_json(p)));
        return nlohmann::json{{"active_company_id", d.active_company_id}, {"companies", std::move(companies)}};
    });
    return Response::json(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response handle_save_company(AppState& state, const Request& req) {
    return json_answer(save_company(state.store, decode_body<Profile>(req)));
}

Response handle_switch_company(AppState& state, const Request& req) {
    SwitchCompanyReq body;
    try {
        body = decode_body<SwitchCompanyReq>(req);
    } catch (const Failure&) {
        // Text that is not JSON keeps the reader's message; JSON of another
        // shape (not an object, no `company_id`, not a string) is this one.
        if (!is_json_text(req.body)) throw;
        throw Failure(FailureKind::refused, "company_id is required");
    }
    switch_company(state.store, body.company_id);
    return Response::success();
}

Response handle_get_profile(AppState& state, const Request&) {
    return state.store.read([](const AppData& d) { return json_answer(d.profile); });
}

Response handle_save_profile(AppState& state, const Request& req) {
    save_profile(state.store, decode_body<Profile>(req));
    return Response::success();
}

}  // namespace cq
