#include "api/routes.hpp"

#include <type_traits>

#include "api/assets.hpp"
#include "api/backup_handlers.hpp"
#include "api/books_handlers.hpp"
#include "api/company_handlers.hpp"
#include "api/document_handlers.hpp"
#include "api/export_handlers.hpp"
#include "api/gstin_handler.hpp"
#include "api/inventory_handlers.hpp"
#include "api/master_handlers.hpp"
#include "api/overview_handler.hpp"
#include "api/platform_handler.hpp"
#include "api/report_handlers.hpp"
#include "api/store_status_handler.hpp"
#include "api/unit_handler.hpp"
#include "api/upi_handlers.hpp"
#include "platform/crash_log.hpp"
#include "platform/failure.hpp"
#include "sync/account_handlers.hpp"
#include "sync/sync_engine.hpp"
#include "updater/updater_handlers.hpp"

namespace cq {

namespace {

// One table for every route. Exact paths are tried first, then patterns, then
// prefixes in table order. Rows are grouped by method and kept in this order:
//   GET exact:  "/", "/index.html", "/style.css", "/api/backup",
//               "/api/profile", "/api/account",
//               "/api/overview", "/api/products", "/api/companies", "/api/customers",
//               "/api/suppliers", "/api/documents", "/api/sync/status",
//               "/api/transporters", "/api/updater/status", "/api/next-invoice-number",
//               "/api/financial-year",
//               "/api/inventory/adjustments", "/api/store/status", "/api/backups",
//               "/api/outstanding", "/api/ledger",
//               the reports "/api/reports/gstr1",
//               "/api/reports/gstr1/portal", "/api/reports/gstr3b",
//               "/api/reports/gstr3b/portal", "/api/reports/daybook" and the exports
//               "/api/export/documents.csv" (.xlsx), "/api/export/daybook.csv" (.xlsx),
//               "/api/export/gstr1.xlsx", "/api/export/gstr3b.xlsx", "/api/platform", "/api/units",
//               "/api/gstin-check"
//   GET pattern: "/api/documents/*/upi-qr.svg"
//   GET prefix: "/api/documents/", "/api/export/gstr1/" (one table as CSV),
//               "/js/" (the page's script modules) and "/assets/" (the other built-in
//               files of web/resources.list: icons, logo, the icon set and the page's
//               fonts; any other path is 404)
//   POST exact: "/api/profile", "/api/restore", "/api/products", "/api/companies",
//               "/api/customers", "/api/suppliers", "/api/documents", "/api/calculate",
//               "/api/transporters", "/api/sync/trigger", "/api/account/login",
//               "/api/updater/check", "/api/account/update", "/api/account/logout",
//               "/api/updater/toggle", "/api/updater/install", "/api/companies/switch",
//               "/api/inventory/adjust", "/api/updater/download", "/api/backups/restore"
//   DELETE prefix (tried in this order): "/api/documents/", "/api/customers/",
//               "/api/suppliers/", "/api/products/", "/api/transporters/"
const Route kRoutes[] = {
    // GET: built-in front-end files
    {"GET", "/", Match::exact, &handle_asset},
    {"GET", "/index.html", Match::exact, &handle_asset},
    {"GET", "/style.css", Match::exact, &handle_asset},

    // GET: API reads
    {"GET", "/api/backup", Match::exact, &handle_backup},
    {"GET", "/api/profile", Match::exact, &handle_get_profile},
    {"GET", "/api/account", Match::exact, &handle_account_get},
    {"GET", "/api/overview", Match::exact, &handle_overview},
    {"GET", "/api/products", Match::exact, &handle_list_products},
    {"GET", "/api/companies", Match::exact, &handle_list_companies},
    {"GET", "/api/customers", Match::exact, &handle_list_customers},
    {"GET", "/api/suppliers", Match::exact, &handle_list_suppliers},
    {"GET", "/api/documents", Match::exact, &handle_list_documents},
    {"GET", "/api/sync/status", Match::exact, &handle_sync_status},
    {"GET", "/api/transporters", Match::exact, &handle_list_transporters},
    {"GET", "/api/updater/status", Match::exact, &handle_updater_status},
    {"GET", "/api/next-invoice-number", Match::exact, &handle_next_invoice_number},
    {"GET", "/api/financial-year", Match::exact, &handle_financial_year},
    {"GET", "/api/inventory/adjustments", Match::exact, &handle_list_adjustments},
    {"GET", "/api/store/status", Match::exact, &handle_store_status},
    {"GET", "/api/backups", Match::exact, &handle_list_backups},
    {"GET", "/api/outstanding", Match::exact, &handle_outstanding},
    {"GET", "/api/ledger", Match::exact, &handle_ledger},

    // GET: reports and exports
    {"GET", "/api/reports/gstr1", Match::exact, &handle_gstr1_report},
    {"GET", "/api/reports/gstr1/portal", Match::exact, &handle_gstr1_portal},
    {"GET", "/api/reports/gstr3b", Match::exact, &handle_gstr3b_report},
    {"GET", "/api/reports/gstr3b/portal", Match::exact, &handle_gstr3b_portal},
    {"GET", "/api/reports/daybook", Match::exact, &handle_daybook},
    {"GET", "/api/export/documents.csv", Match::exact, &handle_export_documents<ExportFormat::csv>},
    {"GET", "/api/export/documents.xlsx", Match::exact, &handle_export_documents<ExportFormat::xlsx>},
    {"GET", "/api/export/daybook.csv", Match::exact, &handle_export_daybook<ExportFormat::csv>},
    {"GET", "/api/export/daybook.xlsx", Match::exact, &handle_export_daybook<ExportFormat::xlsx>},
    {"GET", "/api/export/gstr1.xlsx", Match::exact, &handle_export_gstr1_workbook},
    {"GET", "/api/export/gstr3b.xlsx", Match::exact, &handle_export_gstr3b_workbook},

    // GET: what the page names and offers (the platform, the GST unit list)
    {"GET", "/api/platform", Match::exact, &handle_platform},
    {"GET", "/api/units", Match::exact, &handle_list_units},
    {"GET", "/api/gstin-check", Match::exact, &handle_gstin_check},

    // GET: a document's payment QR code, then one document ("/api/documents/" + identifier)
    {"GET", "/api/documents/*/upi-qr.svg", Match::pattern, &handle_document_upi_qr},
    {"GET", "/api/documents/", Match::prefix, &handle_get_document},
    // GET: one GSTR-1 table as CSV ("/api/export/gstr1/" + table id + ".csv")
    {"GET", "/api/export/gstr1/", Match::prefix, &handle_export_gstr1_table},
    // GET: the page's script modules, one built-in file each.
    {"GET", "/js/", Match::prefix, &handle_asset},
    // GET: the other built-in files (icons, the icon set, the page's fonts),
    // found in the list compiled into the program, so the page needs no network.
    {"GET", "/assets/", Match::prefix, &handle_asset},

    // POST: API changes and actions
    {"POST", "/api/profile", Match::exact, &handle_save_profile},
    {"POST", "/api/restore", Match::exact, &handle_restore, BodySize::store},
    {"POST", "/api/products", Match::exact, &handle_save_product},
    {"POST", "/api/companies", Match::exact, &handle_save_company},
    {"POST", "/api/customers", Match::exact, &handle_save_customer},
    {"POST", "/api/suppliers", Match::exact, &handle_save_supplier},
    {"POST", "/api/documents", Match::exact, &handle_save_document},
    {"POST", "/api/calculate", Match::exact, &handle_calculate},
    {"POST", "/api/transporters", Match::exact, &handle_save_transporter},
    {"POST", "/api/sync/trigger", Match::exact, &handle_sync_trigger},
    {"POST", "/api/account/login", Match::exact, &handle_account_login},
    {"POST", "/api/updater/check", Match::exact, &handle_updater_check},
    {"POST", "/api/account/update", Match::exact, &handle_account_update},
    {"POST", "/api/account/logout", Match::exact, &handle_account_logout},
    {"POST", "/api/updater/toggle", Match::exact, &handle_updater_toggle},
    {"POST", "/api/updater/install", Match::exact, &handle_updater_install},
    {"POST", "/api/companies/switch", Match::exact, &handle_switch_company},
    {"POST", "/api/inventory/adjust", Match::exact, &handle_adjust_stock},
    {"POST", "/api/updater/download", Match::exact, &handle_updater_download},
    {"POST", "/api/backups/restore", Match::exact, &handle_restore_backup},

    // DELETE: records by identifier
    {"DELETE", "/api/documents/", Match::prefix, &handle_delete_document},
    {"DELETE", "/api/customers/", Match::prefix, &handle_delete_customer},
    {"DELETE", "/api/suppliers/", Match::prefix, &handle_delete_supplier},
    {"DELETE", "/api/products/", Match::prefix, &handle_delete_product},
    {"DELETE", "/api/transporters/", Match::prefix, &handle_delete_transporter},
};

// "*" in a pattern matches one non-empty segment; the rest must be equal.
bool pattern_matches(std::string_view pattern, std::string_view path) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == path;
    const std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    if (path.size() <= head.size() + tail.size() || !path.starts_with(head) || !path.ends_with(tail))
        return false;
    const std::string_view segment = path.substr(head.size(), path.size() - head.size() - tail.size());
    return segment.find('/') == std::string_view::npos;
}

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
        if (r.match == Match::pattern && r.method == method && pattern_matches(r.path, path)) return &r;
    }
    for (const auto& r : table) {
        if (r.match == Match::prefix && r.method == method && path.starts_with(r.path)) return &r;
    }
    return nullptr;
}

namespace {

Response route(Context& ctx, const Request& req, std::span<const Route> table) {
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

}  // namespace

Response dispatch(Context& ctx, const Request& req) { return dispatch(ctx, req, route_table()); }

Response dispatch(Context& ctx, const Request& req, std::span<const Route> table) {
    Response answer = route(ctx, req, table);
    // Every answer to a change tells whether the store file holds it.
    if (req.method != "GET" && req.method != "HEAD")
        answer.headers.emplace_back("X-Store-Saved", ctx.app.store.saved() ? "true" : "false");
    return answer;
}

}  // namespace cq
