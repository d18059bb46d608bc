#include "api/routes.hpp"

#include <type_traits>

#include "api/account_handlers.hpp"
#include "api/assets.hpp"
#include "api/backup_handlers.hpp"
#include "api/books_handlers.hpp"
#include "api/company_handlers.hpp"
#include "api/document_handlers.hpp"
#include "api/einvoice_handlers.hpp"
#include "api/eway_handlers.hpp"
#include "api/export_handlers.hpp"
#include "api/failure_status.hpp"
#include "api/gst_rate_handler.hpp"
#include "api/gstin_handler.hpp"
#include "api/inventory_handlers.hpp"
#include "api/master_handlers.hpp"
#include "api/overview_handler.hpp"
#include "api/platform_handler.hpp"
#include "api/query_params.hpp"
#include "api/filed_return_handlers.hpp"
#include "api/report_handlers.hpp"
#include "api/store_status_handler.hpp"
#include "api/sync_handlers.hpp"
#include "api/unit_handler.hpp"
#include "api/updater_handlers.hpp"
#include "api/upi_handlers.hpp"
#include "platform/crash_log.hpp"
#include "platform/failure.hpp"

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
//               "/api/outstanding", "/api/ledger", "/api/returns/filed",
//               the reports "/api/reports/gstr1",
//               "/api/reports/gstr1/portal", "/api/reports/gstr3b",
//               "/api/reports/gstr3b/portal", "/api/reports/daybook" and the exports
//               "/api/export/documents.csv" (.xlsx), "/api/export/daybook.csv" (.xlsx),
//               "/api/export/gstr1.xlsx", "/api/export/gstr3b.xlsx", "/api/platform", "/api/units",
//               "/api/gst-rates", "/api/gstin-check", "/api/eway-bills/check",
//               "/api/eway-bills/file", "/api/eway-bills/vehicle-file", "/api/einvoices/check",
//               "/api/einvoices/file"
//   GET pattern: "/api/documents/*/upi-qr.svg", "/api/documents/*/einvoice-qr.svg",
//               "/api/documents/*/einvoice-cancel.json"
//   GET prefix: "/api/documents/", "/api/export/gstr1/" (one table as CSV),
//               "/js/" (the page's script modules) and "/assets/" (the other built-in
//               files of web/resources.list: icons, logo, the icon set and the page's
//               fonts; any other path is 404)
//   POST exact: "/api/profile", "/api/restore", "/api/products", "/api/companies",
//               "/api/customers", "/api/suppliers", "/api/documents", "/api/calculate",
//               "/api/returns/filed", "/api/returns/unfiled", "/api/transporters", "/api/sync/trigger", "/api/account/login",
//               "/api/updater/check", "/api/account/update", "/api/account/logout",
//               "/api/updater/toggle", "/api/updater/install", "/api/companies/switch",
//               "/api/inventory/adjust", "/api/updater/download", "/api/backups/restore",
//               "/api/store/replay-journal"
//   POST exact (the portals' answers): "/api/einvoices/answer"
//   POST pattern: "/api/documents/*/eway-bill", "/api/documents/*/vehicle-update",
//               "/api/documents/*/einvoice-cancel"
//   DELETE prefix (tried in this order): "/api/documents/", "/api/customers/",
//               "/api/suppliers/", "/api/products/", "/api/transporters/"
const Route kRoutes[] = {
    // GET: built-in front-end files
    {"GET", "/", Match::exact, &handle_asset, Changes::nothing},
    {"GET", "/index.html", Match::exact, &handle_asset, Changes::nothing},
    {"GET", "/style.css", Match::exact, &handle_asset, Changes::nothing},

    // GET: API reads
    {"GET", "/api/backup", Match::exact, &handle_backup, Changes::nothing, BodySize::record, Weight::heavy},
    {"GET", "/api/profile", Match::exact, &handle_get_profile, Changes::nothing},
    {"GET", "/api/account", Match::exact, &handle_account_get, Changes::nothing},
    {"GET", "/api/overview", Match::exact, &handle_overview, Changes::nothing},
    {"GET", "/api/products", Match::exact, &handle_list_products, Changes::nothing},
    {"GET", "/api/companies", Match::exact, &handle_list_companies, Changes::nothing},
    {"GET", "/api/customers", Match::exact, &handle_list_customers, Changes::nothing},
    {"GET", "/api/suppliers", Match::exact, &handle_list_suppliers, Changes::nothing},
    {"GET", "/api/documents", Match::exact, &handle_list_documents, Changes::nothing, BodySize::record,
     Weight::heavy_unless_paged},
    {"GET", "/api/sync/status", Match::exact, &handle_sync_status, Changes::nothing},
    {"GET", "/api/transporters", Match::exact, &handle_list_transporters, Changes::nothing},
    {"GET", "/api/updater/status", Match::exact, &handle_updater_status, Changes::nothing},
    {"GET", "/api/next-invoice-number", Match::exact, &handle_next_invoice_number, Changes::nothing},
    {"GET", "/api/financial-year", Match::exact, &handle_financial_year, Changes::nothing},
    {"GET", "/api/inventory/adjustments", Match::exact, &handle_list_adjustments, Changes::nothing, BodySize::record,
     Weight::heavy_unless_paged},
    {"GET", "/api/store/status", Match::exact, &handle_store_status, Changes::nothing},
    {"GET", "/api/backups", Match::exact, &handle_list_backups, Changes::nothing},
    {"GET", "/api/outstanding", Match::exact, &handle_outstanding, Changes::nothing},
    {"GET", "/api/ledger", Match::exact, &handle_ledger, Changes::nothing, BodySize::record, Weight::heavy},
    {"GET", "/api/returns/filed", Match::exact, &handle_list_filed_returns, Changes::nothing},

    // GET: reports and exports
    {"GET", "/api/reports/gstr1", Match::exact, &handle_gstr1_report, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/reports/gstr1/portal", Match::exact, &handle_gstr1_portal, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/reports/gstr3b", Match::exact, &handle_gstr3b_report, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/reports/gstr3b/portal", Match::exact, &handle_gstr3b_portal, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/reports/daybook", Match::exact, &handle_daybook, Changes::nothing, BodySize::record, Weight::heavy},
    {"GET", "/api/export/documents.csv", Match::exact, &handle_export_documents<ExportFormat::csv>, Changes::nothing,
     BodySize::record, Weight::heavy},
    {"GET", "/api/export/documents.xlsx", Match::exact, &handle_export_documents<ExportFormat::xlsx>, Changes::nothing,
     BodySize::record, Weight::heavy},
    {"GET", "/api/export/daybook.csv", Match::exact, &handle_export_daybook<ExportFormat::csv>, Changes::nothing,
     BodySize::record, Weight::heavy},
    {"GET", "/api/export/daybook.xlsx", Match::exact, &handle_export_daybook<ExportFormat::xlsx>, Changes::nothing,
     BodySize::record, Weight::heavy},
    {"GET", "/api/export/gstr1.xlsx", Match::exact, &handle_export_gstr1_workbook, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/export/gstr3b.xlsx", Match::exact, &handle_export_gstr3b_workbook, Changes::nothing, BodySize::record,
     Weight::heavy},

    // GET: what the page names and offers (the platform, the GST unit and rate lists)
    {"GET", "/api/platform", Match::exact, &handle_platform, Changes::nothing},
    {"GET", "/api/units", Match::exact, &handle_list_units, Changes::nothing},
    {"GET", "/api/gst-rates", Match::exact, &handle_list_gst_rates, Changes::nothing},
    {"GET", "/api/gstin-check", Match::exact, &handle_gstin_check, Changes::nothing},
    {"GET", "/api/eway-bills/check", Match::exact, &handle_eway_bill_check, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/eway-bills/file", Match::exact, &handle_eway_bill_file, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/eway-bills/vehicle-file", Match::exact, &handle_eway_vehicle_file, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/einvoices/check", Match::exact, &handle_einvoice_check, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"GET", "/api/einvoices/file", Match::exact, &handle_einvoice_file, Changes::nothing, BodySize::record,
     Weight::heavy},

    // GET: a document's payment QR code, then one document ("/api/documents/" + identifier)
    {"GET", "/api/documents/*/upi-qr.svg", Match::pattern, &handle_document_upi_qr, Changes::nothing},
    {"GET", "/api/documents/*/einvoice-qr.svg", Match::pattern, &handle_einvoice_qr, Changes::nothing},
    {"GET", "/api/documents/*/einvoice-cancel.json", Match::pattern, &handle_einvoice_cancel_file, Changes::nothing},
    {"GET", "/api/documents/", Match::prefix, &handle_get_document, Changes::nothing},
    // GET: one GSTR-1 table as CSV ("/api/export/gstr1/" + table id + ".csv")
    {"GET", "/api/export/gstr1/", Match::prefix, &handle_export_gstr1_table, Changes::nothing, BodySize::record,
     Weight::heavy},
    // GET: the page's script modules, one built-in file each.
    {"GET", "/js/", Match::prefix, &handle_asset, Changes::nothing},
    // GET: the other built-in files (icons, the icon set, the page's fonts),
    // found in the list compiled into the program, so the page needs no network.
    {"GET", "/assets/", Match::prefix, &handle_asset, Changes::nothing},

    // POST: API changes and actions
    {"POST", "/api/profile", Match::exact, &handle_save_profile, Changes::store},
    {"POST", "/api/restore", Match::exact, &handle_restore, Changes::store, BodySize::store, Weight::heavy},
    {"POST", "/api/products", Match::exact, &handle_save_product, Changes::store},
    {"POST", "/api/companies", Match::exact, &handle_save_company, Changes::store},
    {"POST", "/api/customers", Match::exact, &handle_save_customer, Changes::store},
    {"POST", "/api/suppliers", Match::exact, &handle_save_supplier, Changes::store},
    {"POST", "/api/documents", Match::exact, &handle_save_document, Changes::store},
    {"POST", "/api/calculate", Match::exact, &handle_calculate, Changes::nothing},
    {"POST", "/api/returns/filed", Match::exact, &handle_mark_filed, Changes::store},
    {"POST", "/api/returns/unfiled", Match::exact, &handle_unmark_filed, Changes::store},
    {"POST", "/api/transporters", Match::exact, &handle_save_transporter, Changes::store},
    {"POST", "/api/sync/trigger", Match::exact, &handle_sync_trigger, Changes::store, BodySize::record, Weight::heavy},
    {"POST", "/api/account/login", Match::exact, &handle_account_login, Changes::store, BodySize::record,
     Weight::heavy},
    {"POST", "/api/updater/check", Match::exact, &handle_updater_check, Changes::nothing, BodySize::record,
     Weight::heavy},
    {"POST", "/api/account/update", Match::exact, &handle_account_update, Changes::store},
    {"POST", "/api/account/logout", Match::exact, &handle_account_logout, Changes::store},
    {"POST", "/api/updater/toggle", Match::exact, &handle_updater_toggle, Changes::nothing},
    {"POST", "/api/updater/install", Match::exact, &handle_updater_install, Changes::nothing},
    {"POST", "/api/companies/switch", Match::exact, &handle_switch_company, Changes::store},
    {"POST", "/api/inventory/adjust", Match::exact, &handle_adjust_stock, Changes::store},
    {"POST", "/api/updater/download", Match::exact, &handle_updater_download, Changes::nothing},
    {"POST", "/api/backups/restore", Match::exact, &handle_restore_backup, Changes::store, BodySize::record,
     Weight::heavy},
    {"POST", "/api/store/replay-journal", Match::exact, &handle_replay_journal, Changes::store, BodySize::record,
     Weight::heavy},
    // POST: what the e-way bill portal answered for one document
    {"POST", "/api/documents/*/eway-bill", Match::pattern, &handle_record_eway_bill, Changes::store},
    {"POST", "/api/documents/*/vehicle-update", Match::pattern, &handle_record_vehicle_update, Changes::store},
    // POST: what the invoice registration portal answered, and an IRN's cancellation
    {"POST", "/api/einvoices/answer", Match::exact, &handle_einvoice_answer, Changes::store, BodySize::record,
     Weight::heavy},
    {"POST", "/api/documents/*/einvoice-cancel", Match::pattern, &handle_einvoice_cancel, Changes::store},

    // DELETE: records by identifier
    {"DELETE", "/api/documents/", Match::prefix, &handle_delete_document, Changes::store},
    {"DELETE", "/api/customers/", Match::prefix, &handle_delete_customer, Changes::store},
    {"DELETE", "/api/suppliers/", Match::prefix, &handle_delete_supplier, Changes::store},
    {"DELETE", "/api/products/", Match::prefix, &handle_delete_product, Changes::store},
    {"DELETE", "/api/transporters/", Match::prefix, &handle_delete_transporter, Changes::store},
};

// "*" in a pattern matches one non-empty segment; the rest must be equal.
bool pattern_matches(std::string_view pattern, std::string_view path) {
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) return pattern == path;
    const std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    if (path.size() <= head.size() + tail.size() || !path.starts_with(head) || !path.ends_with(tail)) return false;
    const std::string_view segment = path.substr(head.size(), path.size() - head.size() - tail.size());
    return segment.find('/') == std::string_view::npos;
}

Response not_found() { return failure_answer(Failure(FailureKind::not_found, "Not Found")); }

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
    return failure_answer(Failure(FailureKind::failed, "Internal Server Error"));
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

bool is_heavy_request(std::span<const Route> table, std::string_view method, std::string_view path,
                      std::string_view query) {
    const Route* route = find_route(table, method, path);
    if (route == nullptr) return false;
    switch (route->weight) {
        case Weight::light: return false;
        case Weight::heavy: return true;
        case Weight::heavy_unless_paged: return !query_param(query, "limit");
    }
    return true;
}

namespace {

Response route(Context& ctx, const Request& req, const Route* route) {
    try {
        if (route == nullptr) return not_found();
        return call(ctx, *route, req);
    } catch (const Failure& e) {
        return failure_answer(e);
    } catch (const JsonError& e) {
        // A JSON error escaping a handler is an answer that could not be written.
        write_crash_log("Request " + req.method + " " + req.path + " failed: " + e.what());
        return failure_answer(Failure(FailureKind::failed, e.what()));
    } catch (...) {
        return internal_failure(req, std::current_exception());
    }
}

}  // namespace

Response dispatch(Context& ctx, const Request& req) { return dispatch(ctx, req, route_table()); }

Response dispatch(Context& ctx, const Request& req, std::span<const Route> table) {
    const Route* found = find_route(table, req.method, req.path);
    Response answer = route(ctx, req, found);
    // Every answer of a route that changes the store tells whether the store
    // file holds the change (refusals too: the page then asks for the status).
    if (found != nullptr && found->changes == Changes::store)
        answer.headers.emplace_back("X-Store-Saved", ctx.app.store.saved() ? "true" : "false");
    return answer;
}

}  // namespace cq
