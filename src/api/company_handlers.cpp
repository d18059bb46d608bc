#include "api/company_handlers.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "api/record_ops.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/numbering.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

void check_prefix(const Profile& company) {
    if (auto problem = invoice_prefix_problem(company.invoice_prefix)) throw Failure(FailureKind::refused, *problem);
}

}  // namespace

Response handle_list_companies(AppState& state, const Request&) {
    // A generic JSON object (keys sorted) built from each company's own form.
    auto answer = state.store.read([](const AppData& d) {
        nlohmann::json companies = nlohmann::json::array();
        for (const Profile& p : d.companies) companies.push_back(nlohmann::json::parse(to_json(p)));
        return nlohmann::json{{"active_company_id", d.active_company_id},
                              {"companies", std::move(companies)}};
    });
    return Response::json(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Response handle_save_company(AppState& state, const Request& req) {
    Profile company = decode_body<Profile>(req);
    check_prefix(company);
    if (company.id.empty()) company.id = new_id("comp-");
    company.synced = false;
    state.store.write([&](AppData& d) {
        auto stored = std::find_if(d.companies.begin(), d.companies.end(),
                                   [&](const Profile& p) { return p.id == company.id; });
        if (auto problem = saved_gstin_problem(company.gstin, stored != d.companies.end() ? &stored->gstin : nullptr))
            throw Failure(FailureKind::refused, *problem);
        fill_owner(company, d);
        replace_or_append(d.companies, company);
        if (d.active_company_id.empty() || d.active_company_id == company.id) {
            hold_unassigned_stock(d);
            d.profile = company;
            d.active_company_id = company.id;
            show_active_stock(d);
        }
    });
    (void)state.store.save();
    return json_answer(company);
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
    state.store.write([&](AppData& d) {
        auto it = std::find_if(d.companies.begin(), d.companies.end(),
                               [&](const Profile& p) { return p.id == body.company_id; });
        if (it == d.companies.end()) throw Failure(FailureKind::not_found, "Company not found");
        hold_unassigned_stock(d);
        d.profile = *it;
        d.active_company_id = body.company_id;
        show_active_stock(d);  // each company keeps its own stock
    });
    (void)state.store.save();
    return Response::success();
}

Response handle_get_profile(AppState& state, const Request&) {
    return state.store.read([](const AppData& d) { return json_answer(d.profile); });
}

Response handle_save_profile(AppState& state, const Request& req) {
    // A profile without an id is the active company's: it never adds a
    // company whose id is empty.
    Profile profile = decode_body<Profile>(req);
    check_prefix(profile);
    profile.synced = false;
    state.store.write([&](AppData& d) {
        if (profile.id.empty()) profile.id = std::string(active_company(d));
        if (profile.id.empty()) profile.id = new_id("comp-");
        if (d.active_company_id.empty()) {
            hold_unassigned_stock(d);
            d.active_company_id = profile.id;
            show_active_stock(d);
        }
        fill_owner(profile, d);
        d.profile = profile;
        replace_or_append(d.companies, profile);
    });
    (void)state.store.save();
    return Response::success();
}

}  // namespace cq
