// Companies and the working profile: the list of companies with the active
// one, saving a company, switching the active company, and reading and saving
// the working copy `profile`.
#pragma once

#include <string>
#include <tuple>

#include "api/app_state.hpp"
#include "api/http_types.hpp"
#include "store/fields.hpp"

namespace cq {

// Body of POST "/api/companies/switch".
struct SwitchCompanyReq {
    std::string company_id;

    static const auto& fields() {
        using R = SwitchCompanyReq;
        static const auto f = std::make_tuple(req("company_id", &R::company_id));
        return f;
    }
};

// GET "/api/companies": {"active_company_id":...,"companies":[...]}, every
// object with its keys in alphabetical order.
Response handle_list_companies(AppState& state, const Request& req);
// POST "/api/companies": the first company saved while none is active
// becomes the active one; saving the active company refreshes `profile`.
Response handle_save_company(AppState& state, const Request& req);
// POST "/api/companies/switch"
Response handle_switch_company(AppState& state, const Request& req);
// GET "/api/profile", POST "/api/profile"
Response handle_get_profile(AppState& state, const Request& req);
Response handle_save_profile(AppState& state, const Request& req);

}  // namespace cq
