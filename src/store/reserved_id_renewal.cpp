#include "store/reserved_id_renewal.hpp"

#include <map>
#include <span>
#include <string_view>

#include "store/reserved_ids.hpp"
#include "store/store.hpp"

namespace cq {
namespace {

using Renamed = std::map<std::string, std::string>;

template <class R>
void renew(std::vector<R>& list, std::span<const std::string_view> reserved, std::string_view prefix, Renamed& renamed,
           std::vector<std::string>& changes) {
    for (R& r : list) {
        if (!is_reserved(reserved, r.id)) continue;
        std::string fresh = new_id(prefix);
        changes.push_back(r.id + " -> " + fresh);
        renamed[r.id] = fresh;
        r.id = std::move(fresh);
    }
}

void follow(std::string& reference, const Renamed& renamed) {
    if (const auto it = renamed.find(reference); it != renamed.end()) reference = it->second;
}

}  // namespace

std::vector<std::string> renew_reserved_ids(AppData& data) {
    std::vector<std::string> changes;
    // Customers and suppliers share the documents' customer_id.
    Renamed parties, products, others;
    renew(data.customers, kReservedCustomerIds, "cust-", parties, changes);
    renew(data.suppliers, kReservedSupplierIds, "sup-", parties, changes);
    renew(data.products, kReservedProductIds, "prod-", products, changes);
    renew(data.transporters, kReservedTransporterIds, "tr-", others, changes);
    renew(data.documents, kReservedDocumentIds, "doc-", others, changes);
    if (!parties.empty())
        for (Document& d : data.documents)
            if (d.customer_id) follow(*d.customer_id, parties);
    if (!products.empty())
        for (StockAdjustment& s : data.stock_adjustments) follow(s.product_id, products);
    return changes;
}

}  // namespace cq
