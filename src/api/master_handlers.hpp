// Customers, suppliers, products and transporters: list, save (create or
// replace) and delete. The store keeps one list of each kind, shared by every
// company.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET "/api/customers", POST "/api/customers", DELETE "/api/customers/<id>"
Response handle_list_customers(AppState& state, const Request& req);
Response handle_save_customer(AppState& state, const Request& req);
Response handle_delete_customer(AppState& state, const Request& req);

// GET "/api/suppliers", POST "/api/suppliers", DELETE "/api/suppliers/<id>"
Response handle_list_suppliers(AppState& state, const Request& req);
Response handle_save_supplier(AppState& state, const Request& req);
Response handle_delete_supplier(AppState& state, const Request& req);

// GET "/api/products", POST "/api/products", DELETE "/api/products/<id>"
Response handle_list_products(AppState& state, const Request& req);
Response handle_save_product(AppState& state, const Request& req);
Response handle_delete_product(AppState& state, const Request& req);

// GET "/api/transporters", POST "/api/transporters", DELETE "/api/transporters/<id>"
Response handle_list_transporters(AppState& state, const Request& req);
Response handle_save_transporter(AppState& state, const Request& req);
Response handle_delete_transporter(AppState& state, const Request& req);

}  // namespace cq
