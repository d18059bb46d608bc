#include "books/master_save.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>

#include "books/product_codes.hpp"
#include "books/revisions.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/amount_limits.hpp"
#include "gst_engine/barcode.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/gstin.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/record_edits.hpp"

namespace cq {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

// A new product's stock is its opening stock in the active company, recorded
// as the first movement; a product saved again keeps the stock it holds.
void settle_product_stock(Product& product, const Product* stored, DocumentWrite& write) {
    if (stored != nullptr) {
        product.current_stock = stored->current_stock;
        product.company_stock = stored->company_stock;
        return;
    }
    if (auto problem = opening_stock_problem(product)) refuse(*problem);
    const double opening = product.current_stock;
    product.current_stock = 0;
    product.company_stock.clear();
    if (opening == 0) return;
    const std::string active(active_company(write.data()));
    write.add_to_ledger({move_stock(product, active, opening, "Opening stock", local_minute_now(), active)});
}

// A product's barcode, trimmed, must be a valid code that no other product
// of the list carries.
void check_barcode(Product& product, const AppData& data) {
    const auto first = product.barcode.find_first_not_of(" \t\r\n");
    const auto last = product.barcode.find_last_not_of(" \t\r\n");
    product.barcode = first == std::string::npos ? std::string() : product.barcode.substr(first, last - first + 1);
    if (auto problem = barcode_problem(product.barcode)) refuse(*problem);
    if (product.barcode.empty()) return;
    if (const Product* holder = product_holding_barcode(data, product.barcode, product.id))
        throw Failure(FailureKind::conflict, "barcode " + product.barcode + " is already on \"" + holder->name +
                                                 "\": a barcode names one product");
}

}  // namespace

template <class R>
R save_master(Store& store, const MasterList<R>& kind, R record) {
    if (is_reserved(kind.reserved, record.id))
        refuse("id " + record.id + " is reserved for sample data: save the record without an id");
    if constexpr (std::is_same_v<R, Product>) {
        if (auto problem = product_problem(record)) refuse(*problem);
        if (auto problem = product_amount_problem(record)) refuse(*problem);
    }
    if constexpr (std::is_same_v<R, Party>) {
        if (auto problem = party_problem(record)) refuse(*problem);
        if (auto problem = party_amount_problem(record)) refuse(*problem);
        if (record.price_list.empty()) record.price_list = "retail";
    }
    // An id the list does not hold yet must follow the rule; one it holds
    // (a store written before the rule) is replaced as it stands.
    const std::optional<std::string> id_problem = new_record_id_problem(kind.id_prefix, record.id);
    if (record.id.empty()) record.id = new_id(kind.id_prefix);
    if constexpr (OwnedRecord<R>) record.synced = false;
    // Master records: no document changes.
    store.write_tracked([&](DocumentWrite& write) {
        const auto& list = write.data().*kind.list;
        auto stored = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == record.id; });
        settle_record_revision(record, stored != list.end() ? &*stored : nullptr, kind.noun);
        if (id_problem && stored == list.end()) refuse(*id_problem);
        if constexpr (std::is_same_v<R, Party>)
            if (auto problem = saved_gstin_problem(record.gstin, stored != list.end() ? &stored->gstin : nullptr))
                refuse(*problem);
        if constexpr (OwnedRecord<R>) fill_owner(record, write.data());
        if constexpr (std::is_same_v<R, Product>) {
            check_barcode(record, write.data());
            settle_product_stock(record, stored != list.end() ? &*stored : nullptr, write);
        }
        replace_or_append(write.part(kind.list), record);
    });
    (void)store.save();
    return record;
}

template <class R>
void delete_master(Store& store, const MasterList<R>& kind, std::string_view id) {
    // An id that names nothing is a success that changes nothing: the list is
    // not even touched, and nothing is saved.
    const bool removed = store.write_tracked([&](DocumentWrite& write) {
        const auto& list = write.data().*kind.list;
        if (std::none_of(list.begin(), list.end(), [&](const R& r) { return r.id == id; })) return false;
        std::erase_if(write.part(kind.list), [&](const R& r) { return r.id == id; });
        return true;
    });
    if (removed) (void)store.save();
}

template Party save_master(Store&, const MasterList<Party>&, Party);
template Product save_master(Store&, const MasterList<Product>&, Product);
template Transporter save_master(Store&, const MasterList<Transporter>&, Transporter);
template void delete_master(Store&, const MasterList<Party>&, std::string_view);
template void delete_master(Store&, const MasterList<Product>&, std::string_view);
template void delete_master(Store&, const MasterList<Transporter>&, std::string_view);

}  // namespace cq
