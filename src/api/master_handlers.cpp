#include "api/master_handlers.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "api/record_ops.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/gstin.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/reserved_ids.hpp"

namespace cq {
namespace {

// What sets one kind of master data apart from another: the list that holds
// it, the prefix of the identifiers the server makes, the collection path
// (a delete names the record after "<path>/") and the identifiers of the
// sample records that no record may take. Whether the kind carries
// `user_id` and `synced` follows from the record type (OwnedRecord).
template <class R>
struct MasterKind {
    std::vector<R> AppData::*list;
    std::string_view id_prefix;
    std::string_view path;
    std::span<const std::string_view> reserved;
};

const MasterKind<Customer> kCustomers{&AppData::customers, "cust-", "/api/customers", kReservedCustomerIds};
const MasterKind<Supplier> kSuppliers{&AppData::suppliers, "sup-", "/api/suppliers", kReservedSupplierIds};
const MasterKind<Product> kProducts{&AppData::products, "prod-", "/api/products", kReservedProductIds};
const MasterKind<Transporter> kTransporters{&AppData::transporters, "tr-", "/api/transporters",
                                            kReservedTransporterIds};

// A product's stock moves only through the ledger: a new product's stock is
// its opening stock in the active company, recorded as the first movement; a
// product saved again keeps the stock it holds, whatever the form sent.
void settle_product_stock(Product& product, const Product* stored, DocumentWrite& write) {
    if (stored != nullptr) {
        product.current_stock = stored->current_stock;
        product.company_stock = stored->company_stock;
        return;
    }
    const double opening = product.current_stock;
    product.current_stock = 0;
    product.company_stock.clear();
    if (opening == 0) return;
    const std::string active(active_company(write.data()));
    write.add_to_ledger({move_stock(product, active, opening, "Opening stock", local_minute_now(), active)});
}

template <class R>
Response list_records(AppState& state, const MasterKind<R>& kind) {
    return state.store.read([&](const AppData& d) { return json_answer(d.*kind.list); });
}

template <class R>
Response save_record(AppState& state, const Request& req, const MasterKind<R>& kind) {
    R record = decode_body<R>(req);
    require_finite(record);
    if (is_reserved(kind.reserved, record.id))
        throw HttpError(400, "id " + record.id + " is reserved for sample data: save the record without an id");
    if constexpr (std::is_same_v<R, Product>)
        if (auto problem = product_problem(record)) throw HttpError(400, *problem);
    if (record.id.empty()) record.id = new_id(kind.id_prefix);
    if constexpr (OwnedRecord<R>) record.synced = false;
    // Master records: no document changes.
    state.store.write_tracked([&](DocumentWrite& write) {
        const auto& list = write.data().*kind.list;
        auto stored = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == record.id; });
        if constexpr (std::is_same_v<R, Party>)
            if (auto problem = saved_gstin_problem(record.gstin, stored != list.end() ? &stored->gstin : nullptr))
                throw HttpError(400, *problem);
        if constexpr (OwnedRecord<R>) fill_owner(record, write.data());
        if constexpr (std::is_same_v<R, Product>)
            settle_product_stock(record, stored != list.end() ? &*stored : nullptr, write);
        replace_or_append(write.part(kind.list), record);
    });
    (void)state.store.save();
    return json_answer(record);
}

template <class R>
Response delete_records(AppState& state, const Request& req, const MasterKind<R>& kind) {
    // The identifier is the rest of the path after "<collection>/", verbatim.
    const std::string_view path = req.path;
    if (path.size() <= kind.path.size() || !path.starts_with(kind.path) ||
        path[kind.path.size()] != '/') {
        throw HttpError(404, "Not Found");
    }
    const std::string id(path.substr(kind.path.size() + 1));
    // An id that names nothing is a success that changes nothing: the list is
    // not even touched, and nothing is saved.
    const bool removed = state.store.write_tracked([&](DocumentWrite& write) {
        const auto& list = write.data().*kind.list;
        if (std::none_of(list.begin(), list.end(), [&](const R& r) { return r.id == id; })) return false;
        std::erase_if(write.part(kind.list), [&](const R& r) { return r.id == id; });
        return true;
    });
    if (removed) (void)state.store.save();
    return Response::success();
}

}  // namespace

Response handle_list_customers(AppState& s, const Request&) { return list_records(s, kCustomers); }
Response handle_save_customer(AppState& s, const Request& r) { return save_record(s, r, kCustomers); }
Response handle_delete_customer(AppState& s, const Request& r) { return delete_records(s, r, kCustomers); }

Response handle_list_suppliers(AppState& s, const Request&) { return list_records(s, kSuppliers); }
Response handle_save_supplier(AppState& s, const Request& r) { return save_record(s, r, kSuppliers); }
Response handle_delete_supplier(AppState& s, const Request& r) { return delete_records(s, r, kSuppliers); }

Response handle_list_products(AppState& s, const Request&) { return list_records(s, kProducts); }
Response handle_save_product(AppState& s, const Request& r) { return save_record(s, r, kProducts); }
Response handle_delete_product(AppState& s, const Request& r) { return delete_records(s, r, kProducts); }

Response handle_list_transporters(AppState& s, const Request&) { return list_records(s, kTransporters); }
Response handle_save_transporter(AppState& s, const Request& r) { return save_record(s, r, kTransporters); }
Response handle_delete_transporter(AppState& s, const Request& r) {
    return delete_records(s, r, kTransporters);
}

}  // namespace cq
