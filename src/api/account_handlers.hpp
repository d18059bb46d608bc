// The account endpoints: read (never the token), link (login, online or
// offline), unlink (logout) and settings update.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

struct LoginReq {
    std::string email, password;
    OptString cloud_url;  // absent: the account's current cloud address

    static const auto& fields() {
        using R = LoginReq;
        static const auto f =
            std::make_tuple(req("email", &R::email), opt("password", &R::password), opt("cloud_url", &R::cloud_url));
        return f;
    }
};

struct UpdateAccountReq {
    OptString email, full_name;
    std::optional<bool> auto_sync, sync_enabled;
    OptString cloud_api_url;

    static const auto& fields() {
        using R = UpdateAccountReq;
        static const auto f =
            std::make_tuple(opt("email", &R::email), opt("full_name", &R::full_name), opt("auto_sync", &R::auto_sync),
                            opt("sync_enabled", &R::sync_enabled), opt("cloud_api_url", &R::cloud_api_url));
        return f;
    }
};

// Applies an update to the account: texts trimmed and kept only when not
// blank, switches as given, absent fields untouched. A new cloud address
// clears the token and the linked state.
void apply_account_update(UserAccount& account, const UpdateAccountReq& update);

// GET /api/account
Response handle_account_get(AppState& state, const Request& req);
// POST /api/account/login
Response handle_account_login(AppState& state, const Request& req);
// POST /api/account/logout
Response handle_account_logout(AppState& state, const Request& req);
// POST /api/account/update
Response handle_account_update(AppState& state, const Request& req);

}  // namespace cq
