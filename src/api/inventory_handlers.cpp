#include "api/inventory_handlers.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "api/query_params.hpp"
#include "api/record_ops.hpp"
#include "store/clock.hpp"

namespace cq {

namespace {
constexpr std::size_t kMaxLedgerPage = 1000;
}  // namespace

Response handle_adjust_stock(AppState& state, const Request& req) {
    const AdjustReq adjust = decode_body<AdjustReq>(req);
    StockAdjustment entry{.id = new_id("adj-"),
                          .product_id = adjust.product_id,
                          .product_name = {},
                          .qty_change = adjust.qty_change,
                          .reason = adjust.reason,
                          .date = local_minute_now(),
                          .remaining_stock = 0.0};

    const std::optional<Product> adjusted = state.store.write([&](AppData& d) -> std::optional<Product> {
        auto it = std::find_if(d.products.begin(), d.products.end(),
                               [&](const Product& p) { return p.id == adjust.product_id; });
        if (it == d.products.end()) return std::nullopt;
        const double stock = it->current_stock + adjust.qty_change;
        if (!std::isfinite(stock)) throw HttpError(400, "qty_change puts the stock out of range");
        it->current_stock = stock;
        entry.product_name = it->name;
        entry.remaining_stock = stock;
        d.stock_adjustments.insert(d.stock_adjustments.begin(), entry);
        return *it;
    });
    (void)state.store.save();
    if (!adjusted) throw HttpError(404, "Product not found");
    return json_answer(*adjusted);
}

Response handle_list_adjustments(AppState& state, const Request& req) {
    if (!query_param(req.query, "limit"))
        return state.store.read([](const AppData& d) { return json_answer(d.stock_adjustments); });
    // One page of the ledger, newest entry first (the order it is kept in):
    // its cost is the page, not the ledger, which grows with every invoice.
    const std::size_t limit = whole_number_param(req.query, "limit", 0, kMaxLedgerPage);
    const std::size_t offset = whole_number_param(req.query, "offset", 0, 999'999'999);
    return state.store.read([&](const AppData& d) {
        const auto& ledger = d.stock_adjustments;
        const std::size_t first = std::min(offset, ledger.size());
        const std::size_t last = std::min(ledger.size(), first + limit);
        const std::vector<StockAdjustment> page(ledger.begin() + first, ledger.begin() + last);
        return Response::json("{\"total\":" + std::to_string(ledger.size()) + ",\"items\":" + to_json(page) + "}");
    });
}

}  // namespace cq
