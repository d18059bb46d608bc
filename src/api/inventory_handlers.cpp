#include "api/inventory_handlers.hpp"

#include "api/query_params.hpp"
#include "api/record_ops.hpp"
#include "books/stock_adjust.hpp"
#include "books/stock_book.hpp"
#include "store/company_scope.hpp"

namespace cq {

namespace {
constexpr std::size_t kMaxLedgerPage = 1000;
}  // namespace

Response handle_adjust_stock(AppState& state, const Request& req) {
    const AdjustReq adjust = decode_body<AdjustReq>(req);
    return json_answer(adjust_stock(state.store, adjust.product_id, adjust.qty_change, adjust.reason));
}

// The active company's ledger, of one product with "product_id": all of it,
// or one page newest entry first with the count of its entries.
Response handle_list_adjustments(AppState& state, const Request& req) {
    const std::string product = query_param(req.query, "product_id").value_or("");
    if (!query_param(req.query, "limit"))
        return state.store.read([&](const AppData& d) {
            return json_answer(company_ledger(d, active_company(d), 0, d.stock_adjustments.size(), product).items);
        });
    const std::size_t limit = whole_number_param(req.query, "limit", 0, kMaxLedgerPage);
    const std::size_t offset = whole_number_param(req.query, "offset", 0, 999'999'999);
    return state.store.read([&](const AppData& d) {
        const LedgerPage page = company_ledger(d, active_company(d), offset, limit, product);
        return Response::json("{\"total\":" + std::to_string(page.total) + ",\"items\":" + to_json(page.items) + "}");
    });
}

}  // namespace cq
