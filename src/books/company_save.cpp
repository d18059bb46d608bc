#include "books/company_save.hpp"

#include <algorithm>
#include <string>

#include "books/revisions.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/address.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/numbering.hpp"
#include "store/company_scope.hpp"
#include "store/record_edits.hpp"
#include "store/record_ids.hpp"

namespace cq {
namespace {

// The fields of a company no save takes as they are: its number prefix, its
// PIN code, and the receipt format (what Ctrl+P prints a bill on; "" is A4).
void check_fields(Profile& company) {
    if (auto problem = invoice_prefix_problem(company.invoice_prefix)) throw Failure(FailureKind::refused, *problem);
    if (auto problem = pin_code_problem("pin_code", company.pin_code)) throw Failure(FailureKind::refused, *problem);
    if (company.receipt_format.empty()) company.receipt_format = "a4";
    if (company.receipt_format != "a4" && company.receipt_format != "80mm" && company.receipt_format != "58mm")
        throw Failure(FailureKind::refused,
                      "receipt_format must be \"a4\", \"80mm\" or \"58mm\", not \"" + company.receipt_format + "\"");
}

// A company id the store holds nowhere (neither as a company nor as the
// working profile) must follow the id rule.
void check_new_id(const Profile& company, const AppData& d) {
    const auto problem = new_record_id_problem(kCompanyIdPrefix, company.id);
    if (!problem || company.id == d.profile.id) return;
    if (std::any_of(d.companies.begin(), d.companies.end(), [&](const Profile& p) { return p.id == company.id; }))
        return;
    throw Failure(FailureKind::refused, *problem);
}

}  // namespace

Profile save_company(Store& store, Profile company) {
    check_fields(company);
    if (company.id.empty()) company.id = new_id(kCompanyIdPrefix);
    company.synced = false;
    store.write([&](AppData& d) {
        check_new_id(company, d);
        auto stored =
            std::find_if(d.companies.begin(), d.companies.end(), [&](const Profile& p) { return p.id == company.id; });
        settle_record_revision(company, stored != d.companies.end() ? &*stored : nullptr, "company");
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
    (void)store.save();
    return company;
}

void switch_company(Store& store, std::string_view company_id) {
    store.write([&](AppData& d) {
        auto it =
            std::find_if(d.companies.begin(), d.companies.end(), [&](const Profile& p) { return p.id == company_id; });
        if (it == d.companies.end()) throw Failure(FailureKind::not_found, "Company not found");
        hold_unassigned_stock(d);
        d.profile = *it;
        d.active_company_id = std::string(company_id);
        show_active_stock(d);  // each company keeps its own stock
    });
    (void)store.save();
}

void save_profile(Store& store, Profile profile) {
    check_fields(profile);
    profile.synced = false;
    store.write([&](AppData& d) {
        if (profile.id.empty()) profile.id = std::string(active_company(d));
        if (profile.id.empty()) profile.id = new_id(kCompanyIdPrefix);
        check_new_id(profile, d);
        const auto stored =
            std::find_if(d.companies.begin(), d.companies.end(), [&](const Profile& p) { return p.id == profile.id; });
        settle_record_revision(profile, stored != d.companies.end() ? &*stored : nullptr, "company");
        if (d.active_company_id.empty()) {
            hold_unassigned_stock(d);
            d.active_company_id = profile.id;
            show_active_stock(d);
        }
        fill_owner(profile, d);
        d.profile = profile;
        replace_or_append(d.companies, profile);
    });
    (void)store.save();
}

}  // namespace cq
