// The dashboard figures: counts, sales and tax of the documents that are not
// cancelled, missing company details, the ten newest documents, the number of
// records waiting for the cloud, and the account's e-mail and last sync.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// One entry of `recent_invoices`.
struct RecentDocument {
    std::string id, invoice_number, doc_type, date, customer_name;
    double grand_total;
    std::string status;
    bool synced;

    static const auto& fields() {
        using R = RecentDocument;
        static const auto f =
            std::make_tuple(req("id", &R::id), req("invoice_number", &R::invoice_number), req("doc_type", &R::doc_type),
                            req("date", &R::date), req("customer_name", &R::customer_name),
                            req("grand_total", &R::grand_total), req("status", &R::status), req("synced", &R::synced));
        return f;
    }
};

// The answer of GET "/api/overview".
struct Overview {
    std::uint64_t total_companies, total_invoices, total_customers, total_transporters;
    double total_revenue, total_tax_collected;
    std::vector<std::string> missing_fields;
    std::vector<RecentDocument> recent_invoices;
    std::uint64_t pending_sync_count;
    std::string user_email;
    bool is_online;
    OptString last_synced_at;

    static const auto& fields() {
        using R = Overview;
        static const auto f = std::make_tuple(
            req("total_companies", &R::total_companies), req("total_invoices", &R::total_invoices),
            req("total_customers", &R::total_customers), req("total_transporters", &R::total_transporters),
            req("total_revenue", &R::total_revenue), req("total_tax_collected", &R::total_tax_collected),
            req("missing_fields", &R::missing_fields), req("recent_invoices", &R::recent_invoices),
            req("pending_sync_count", &R::pending_sync_count), req("user_email", &R::user_email),
            req("is_online", &R::is_online), opt("last_synced_at", &R::last_synced_at));
        return f;
    }
};

// The figures of one consistent moment of the store.
Overview compute_overview(const AppData& data);

// GET "/api/overview". With the store lock broken it still answers 200: the
// figures of an empty store, the offline e-mail and `is_online` false.
Response handle_overview(AppState& state, const Request& req);

}  // namespace cq
