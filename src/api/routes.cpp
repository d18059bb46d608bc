#include "api/routes.hpp"

#include <type_traits>

#include "api/assets.hpp"
#include "app/crash_log.hpp"
#include "app/failure.hpp"
#include "sync/account_handlers.hpp"
#include "sync/sync_engine.hpp"
#include "updater/updater_handlers.hpp"

namespace cq {

namespace {

// One table for every route. Exact paths are tried before prefixes; prefixes
// in table order. Rows are grouped by method and kept in this order:
//   GET exact:  "/", "/index.html", "/app.js", "/style.css", "/assets/icon.ico",
//               "/assets/logo.png", "/api/backup", "/api/profile", "/api/account",
//               "/api/overview", "/api/products", "/api/companies", "/api/customers",
//               "/api/suppliers", "/api/documents", "/api/sync/status",
//               "/api/transporters", "/api/updater/status", "/api/next-invoice-number",
//               "/api/inventory/adjustments"
//   GET prefix: "/api/documents/"
//   POST exact: "/api/profile", "/api/restore", "/api/products", "/api/companies",
//               "/api/customers", "/api/suppliers", "/api/documents", "/api/calculate",
//               "/api/transporters", "/api/sync/trigger", "/api/account/login",
//               "/api/updater/check", "/api/account/update", "/api/account/logout",
//               "/api/updater/toggle", "/api/updater/install", "/api/companies/switch",
//               "/api/inventory/adjust", "/api/updater/download"
//   DELETE prefix (tried in this order): "/api/documents/", "/api/customers/",
//               "/api/suppliers/", "/api/products/", "/api/transporters/"
const Route kRoutes[] = {
    // GET: built-in front-end files
    {"GET", "/", Match::exact, &handle_asset},
    {"GET", "/index.html", Match::exact, &handle_asset},
    {"GET", "/app.js", Match::exact, &handle_asset},
    {"GET", "/style.css", Match::exact, &handle_asset},
    {"GET", "/assets/icon.ico", Match::exact, &handle_asset},
    {"GET", "/assets/logo.png", Match::exact, &handle_asset},

    // GET: API reads
    {"GET", "/api/account", Match::exact, &handle_account_get},
    {"GET", "/api/sync/status", Match::exact, &handle_sync_status},
    {"GET", "/api/updater/status", Match::exact, &handle_updater_status},

    // GET: one document ("/api/documents/" + identifier)

    // POST: API changes and actions
    {"POST", "/api/sync/trigger", Match::exact, &handle_sync_trigger},
    {"POST", "/api/account/login", Match::exact, &handle_account_login},
    {"POST", "/api/updater/check", Match::exact, &handle_updater_check},
    {"POST", "/api/account/update", Match::exact, &handle_account_update},
    {"POST", "/api/account/logout", Match::exact, &handle_account_logout},
    {"POST", "/api/updater/toggle", Match::exact, &handle_updater_toggle},
    {"POST", "/api/updater/install", Match::exact, &handle_updater_install},
    {"POST", "/api/updater/download", Match::exact, &handle_updater_download},

    // DELETE: records by identifier
};

Response not_found() { return Response::error(404, "Not Found"); }

Response call(Context& ctx, const Route& route, const Request& req) {
    return std::visit(
        [&](auto handler) -> Response {
            using H = decltype(handler);
            if constexpr (std::is_same_v<H, AppHandler>) return handler(ctx.app, req);
            else if constexpr (std::is_same_v<H, UpdaterHandler>) return handler(ctx.updater, req);
            else return handler(req);
        },
        route.handler);
}

// Unexpected failures answer a generic 500; the details go to the crash log only.
Response internal_failure(const Request& req, std::exception_ptr failure) {
    write_crash_log("Request " + req.method + " " + req.path + " failed: " + failure_report(failure));
    return Response::error(500, "Internal Server Error");
}

}  // namespace

std::span<const Route> route_table() { return kRoutes; }

const Route* find_route(std::span<const Route> table, std::string_view method, std::string_view path) {
    for (const auto& r : table) {
        if (r.match == Match::exact && r.method == method && r.path == path) return &r;
    }
    for (const auto& r : table) {
        if (r.match == Match::prefix && r.method == method && path.starts_with(r.path)) return &r;
    }
    return nullptr;
}

Response dispatch(Context& ctx, const Request& req) { return dispatch(ctx, req, route_table()); }

Response dispatch(Context& ctx, const Request& req, std::span<const Route> table) {
    try {
        const Route* route = find_route(table, req.method, req.path);
        if (route == nullptr) return not_found();
        return call(ctx, *route, req);
    } catch (const HttpError& e) {
        return Response::error(e.status, e.what());
    } catch (const JsonError& e) {
        // A JSON error escaping a handler is an answer that could not be written.
        write_crash_log("Request " + req.method + " " + req.path + " failed: " + e.what());
        return Response::error(500, e.what());
    } catch (...) {
        return internal_failure(req, std::current_exception());
    }
}

}  // namespace cq
