// Manual stock adjustments and the stock ledger.
#pragma once

#include <string>
#include <tuple>

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// Body of POST "/api/inventory/adjust": a signed quantity added to one product.
struct AdjustReq {
    std::string product_id;
    double qty_change;
    std::string reason;

    static const auto& fields() {
        using R = AdjustReq;
        static const auto f = std::make_tuple(req("product_id", &R::product_id), req("qty_change", &R::qty_change),
                                              req("reason", &R::reason));
        return f;
    }
};

// POST "/api/inventory/adjust": answers the adjusted product; the ledger entry
// goes to the front of `stock_adjustments` under the same lock.
Response handle_adjust_stock(AppState& state, const Request& req);
// GET "/api/inventory/adjustments": the ledger, newest first.
Response handle_list_adjustments(AppState& state, const Request& req);

}  // namespace cq
