// The route table: one array of (method, path, exact, pattern or prefix,
// handler, whether it changes the store, body size, weight).
// A pattern's "*" stands for one non-empty path segment (no '/').
// Handlers are plain functions of the shared state and the request:
//   Response handle_x(AppState&, const Request&)        (store, sync)
//   Response handle_x(UpdaterStatus&, const Request&)   (updater)
#pragma once

#include <span>
#include <string_view>
#include <variant>

#include "api/app_state.hpp"
#include "api/http_types.hpp"
#include "updater/updater_status.hpp"

namespace cq {

struct Context {
    AppState& app;
    UpdaterStatus& updater;
};

using AppHandler = Response (*)(AppState&, const Request&);
using UpdaterHandler = Response (*)(UpdaterStatus&, const Request&);
using PlainHandler = Response (*)(const Request&);  // built-in files

enum class Match { exact, pattern, prefix };

// Whether a route's handler changes the store. The answers of those that do
// carry "X-Store-Saved" (whether the store file holds the change); the
// others (reads, the tax preview, the updater's actions) carry none.
enum class Changes { nothing, store };

// How large a body a route takes: a record or a request of a few fields, or a
// whole store (a restore). The server holds each route to its cap (413 beyond).
enum class BodySize { record, store };

// What answering a route costs the server: light (a record, a page of a
// list, a file of the page, a small change) or heavy (a whole list, a
// report, an export, a backup, a restore, a call to the cloud: a large
// answer or a long wait). Heavy requests never take the serving threads kept
// for light ones, so the page's own files and small reads are answered under
// any load (see ServerLimits::reserved_for_light). heavy_unless_paged: heavy
// unless the query names a `limit` (one page of at most a thousand rows).
enum class Weight { light, heavy, heavy_unless_paged };

struct Route {
    std::string_view method;
    std::string_view path;
    Match match;
    std::variant<AppHandler, UpdaterHandler, PlainHandler> handler;
    Changes changes;
    BodySize body = BodySize::record;
    Weight weight = Weight::light;
};

std::span<const Route> route_table();

// Routes one request and always returns a response: 404 {"error":"Not Found"}
// when no route accepts it, the JSON error body for a thrown Failure (the
// status of its kind, see failure_status.hpp) or any other failure (500,
// reported to the crash log).
Response dispatch(Context& ctx, const Request& req);
// The same against another table (tests).
Response dispatch(Context& ctx, const Request& req, std::span<const Route> table);

// The route a method and path reach: exact paths first, then patterns, then
// prefixes in table order; null when none does.
const Route* find_route(std::span<const Route> table, std::string_view method, std::string_view path);

// Whether a request is heavy (see Weight), from its method, decoded path and
// query; a request no route takes is light (its answer is a short 404).
bool is_heavy_request(std::span<const Route> table, std::string_view method, std::string_view path,
                      std::string_view query);

}  // namespace cq
