#include "api/master_handlers.hpp"

#include <string_view>
#include <utility>

#include "api/record_ops.hpp"
#include "books/master_save.hpp"

namespace cq {
namespace {

// One kind of master data as the API reaches it: its list and rules, and the
// collection path (a delete names the record after "<path>/").
template <class R>
struct MasterKind {
    const MasterList<R>& records;
    std::string_view path;
};

constexpr MasterKind<Customer> kCustomers{kCustomerList, "/api/customers"};
constexpr MasterKind<Supplier> kSuppliers{kSupplierList, "/api/suppliers"};
constexpr MasterKind<Product> kProducts{kProductList, "/api/products"};
constexpr MasterKind<Transporter> kTransporters{kTransporterList, "/api/transporters"};

template <class R>
Response list_records(AppState& state, const MasterKind<R>& kind) {
    return state.store.read([&](const AppData& d) { return json_answer(d.*kind.records.list); });
}

template <class R>
Response save_record(AppState& state, const Request& req, const MasterKind<R>& kind) {
    R record = decode_body<R>(req);
    require_finite(record);
    return json_answer(save_master(state.store, kind.records, std::move(record)));
}

template <class R>
Response delete_records(AppState& state, const Request& req, const MasterKind<R>& kind) {
    // The identifier is the rest of the path after "<collection>/", verbatim.
    const std::string_view path = req.path;
    if (path.size() <= kind.path.size() || !path.starts_with(kind.path) || path[kind.path.size()] != '/') {
        throw Failure(FailureKind::not_found, "Not Found");
    }
    delete_master(state.store, kind.records, path.substr(kind.path.size() + 1));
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
Response handle_delete_transporter(AppState& s, const Request& r) { return delete_records(s, r, kTransporters); }

}  // namespace cq
