/*
 * Builds a store with one company; the profile is completed before it is copied into `companies`,
 * and `active_company_id` repeats its id.
 */
#include "store/records.hpp"

namespace cq {

AppData new_store() {
    AppData data = record_defaults<AppData>();
    data.profile = record_defaults<Profile>();
    data.profile.id = "comp-1";
    data.profile.invoice_prefix = "INV-";
    data.profile.synced = true;
    data.companies = {data.profile};
    data.active_company_id = "comp-1";
    data.next_invoice_num = 1;
    data.books_version = kBooksVersion;
    return data;
}

}  // namespace cq
