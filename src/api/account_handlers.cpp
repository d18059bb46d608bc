#include "api/account_handlers.hpp"

#include <stdexcept>

#include "platform/http_client.hpp"
#include "sync/account_rules.hpp"
#include "sync/cloud_payloads.hpp"
#include "sync/sync_engine.hpp"

namespace cq {
namespace {

using cloud::Json;

// A broken store lock is a failure with its own message (kind `failed`), not reported
// as a crash: the failure that broke it was reported when it happened.
template <class F>
auto or_failure(F&& f) {
    try {
        return f();
    } catch (const PoisonedLock& e) {
        throw Failure(FailureKind::failed, e.what());
    }
}

void set_if_not_blank(std::string& field, const OptString& value) {
    if (!value) return;
    std::string trimmed = account::trim_space(*value);
    if (!trimmed.empty()) field = std::move(trimmed);
}

Json account_json(const UserAccount& a) {
    return Json{{"id", a.id},
                {"email", a.email},
                {"full_name", a.full_name},
                {"role", a.role},
                {"cloud_api_url", a.cloud_api_url},
                {"sync_enabled", a.sync_enabled},
                {"auto_sync", a.auto_sync},
                {"last_synced_at", a.last_synced_at ? Json(*a.last_synced_at) : Json(nullptr)},
                {"is_logged_in", a.is_logged_in}};
}

}  // namespace

void apply_account_update(UserAccount& account, const UpdateAccountReq& u) {
    set_if_not_blank(account.email, u.email);
    set_if_not_blank(account.full_name, u.full_name);
    const std::string old_url = account.cloud_api_url;
    set_if_not_blank(account.cloud_api_url, u.cloud_api_url);
    if (account.cloud_api_url != old_url) {
        // The token was issued by the old cloud and never goes to another:
        // the account is unlinked and logs in again.
        account.auth_token.clear();
        account.auth_token_url.clear();
        account.is_logged_in = false;
    }
    if (u.auto_sync) account.auto_sync = *u.auto_sync;
    if (u.sync_enabled) account.sync_enabled = *u.sync_enabled;
}

Response handle_account_get(AppState& state, const Request&) {
    const Json answer = or_failure([&] {
        return state.store.read([](const AppData& d) {
            return Json{{"account", account_json(d.user_account)}, {"pending_count", pending_count(d)}};
        });
    });
    return Response::json(cloud::dump(answer));
}

Response handle_account_login(AppState& state, const Request& req) {
    const LoginReq login = decode_body<LoginReq>(req);
    // Read even when the request names an address: a broken store is refused
    // before the password goes anywhere.
    const std::string stored_url =
        or_failure([&] { return state.store.read([](const AppData& d) { return d.user_account.cloud_api_url; }); });
    const std::string url = login.cloud_url ? *login.cloud_url : stored_url;

    const net::HttpResult answer =
        net::post_json(account::login_url(url), account::login_request_body(login.email, login.password),
                       {{"Content-Type", "application/json"}}, state.sync.settings.login_timeout_ms);
    if (answer.transport_ok && answer.status >= 400) {
        // The cloud refused: a mistyped password or address changes nothing.
        throw Failure(answer.status < 500 ? FailureKind::unauthorized : FailureKind::remote_failed,
                      account::refused_login_message(answer.status));
    }
    const bool online = answer.transport_ok;
    std::optional<account::LoginAnswer> cloud;
    if (online) {
        try {
            cloud = account::read_login_answer(answer.body);
        } catch (const std::runtime_error& e) {
            throw Failure(FailureKind::failed, e.what());
        }
    }

    or_failure([&] {
        state.store.write([&](AppData& d) {
            UserAccount& a = d.user_account;
            a.email = login.email;
            a.id = account::offline_identity(login.email);
            a.full_name = account::display_name(login.email);
            // An unreachable cloud links offline with no token: the old one
            // belongs to the old address and user.
            a.auth_token.clear();
            a.auth_token_url.clear();
            if (cloud) {
                if (!cloud->user_id.empty()) a.id = cloud->user_id;
                if (!cloud->full_name.empty()) a.full_name = cloud->full_name;
                a.auth_token = cloud->access_token;
                a.auth_token_url = url;
            }
            a.cloud_api_url = url;
            a.is_logged_in = true;
        });
    });
    (void)state.store.save();

    const SyncResult sync = run_sync(state.store, state.sync);
    if (sync.success) (void)state.store.save();

    const Json body{
        {"success", true},
        {"message", online ? account::online_link_message(login.email) : account::offline_link_message(login.email)},
        {"sync", sync_result_json(sync)}};
    return Response::json(cloud::dump(body));
}

Response handle_account_logout(AppState& state, const Request&) {
    or_failure([&] {
        state.store.write([](AppData& d) {
            d.user_account.is_logged_in = false;
            d.user_account.auth_token.clear();
            d.user_account.auth_token_url.clear();
        });
    });
    (void)state.store.save();
    return Response::success();
}

Response handle_account_update(AppState& state, const Request& req) {
    const UpdateAccountReq update = decode_body<UpdateAccountReq>(req);
    or_failure([&] { state.store.write([&](AppData& d) { apply_account_update(d.user_account, update); }); });
    (void)state.store.save();
    state.sync.reset_backoff();  // new settings deserve a prompt attempt
    {
        // A new address deserves a new probe: the next status asks for one.
        std::lock_guard lock(state.sync.mutex);
        state.sync.probed_at.reset();
    }
    return Response::success();
}

}  // namespace cq
