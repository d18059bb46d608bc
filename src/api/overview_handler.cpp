#include "api/overview_handler.hpp"

#include <cmath>
#include <utility>

#include "api/record_ops.hpp"
#include "store/company_scope.hpp"
#include "store/money_bounds.hpp"

namespace cq {
namespace {

constexpr std::size_t kRecentCount = 10;

// Nearest hundredth, halves away from zero.
double round_paise(double v) { return std::round(v * 100.0) / 100.0; }

std::vector<std::string> missing_company_details(const Profile& p) {
    const std::pair<const char*, const std::string*> checks[] = {
        {"Company Name", &p.company_name},
        {"GSTIN", &p.gstin},
        {"Business Address", &p.business_address},
        {"Bank Account", &p.bank_account_no},
    };
    std::vector<std::string> missing;
    for (const auto& [label, value] : checks) {
        if (value->empty()) missing.emplace_back(label);
    }
    return missing;
}

template <class R>
std::uint64_t count_unsynced(const std::vector<R>& list) {
    std::uint64_t n = 0;
    for (const R& r : list) n += r.synced ? 0 : 1;
    return n;
}

Overview empty_overview() {
    Overview o{};
    o.total_companies = 1;
    o.is_online = true;
    return o;
}

}  // namespace

Overview compute_overview(const AppData& d) {
    Overview o = empty_overview();
    o.total_companies = std::max<std::uint64_t>(d.companies.size(), 1);
    o.total_customers = d.customers.size();
    o.total_transporters = d.transporters.size();
    o.missing_fields = missing_company_details(d.profile);

    // Document figures cover the active company's documents only.
    double revenue = 0.0, tax = 0.0;
    for (const Document& doc : d.documents) {
        if (!of_active_company(doc, d)) continue;
        // "Invoices created": sale invoices made (drafts are not made yet).
        if (doc.doc_type == "sale_invoice" && doc.status != "Draft") ++o.total_invoices;
        if (doc.status == "Cancelled") continue;
        // Bounded, so figures stored before amounts were checked cannot make the sums infinite.
        revenue += bounded_rupees(doc.grand_total);
        tax += bounded_rupees(doc.total_tax);
    }
    o.total_revenue = round_paise(revenue);
    o.total_tax_collected = round_paise(tax);

    for (auto it = d.documents.rbegin(); it != d.documents.rend() && o.recent_invoices.size() < kRecentCount; ++it) {
        if (!of_active_company(*it, d)) continue;
        o.recent_invoices.push_back(RecentDocument{it->id, it->invoice_number, it->doc_type, it->date,
                                                   it->customer_name, it->grand_total, it->status, it->synced});
    }

    o.pending_sync_count = count_unsynced(d.documents) + count_unsynced(d.customers) + count_unsynced(d.products) +
                           count_unsynced(d.suppliers);
    o.user_email = d.user_account.email;
    o.last_synced_at = d.user_account.last_synced_at;
    return o;
}

Response handle_overview(AppState& state, const Request&) {
    Overview o;
    try {
        o = state.store.read([](const AppData& d) { return compute_overview(d); });
    } catch (const PoisonedLock&) {
        o = empty_overview();
        o.user_email = kOfflineEmail;
        o.is_online = false;
    }
    return json_answer(o);
}

}  // namespace cq
