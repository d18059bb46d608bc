#include "books/stock_adjust.hpp"

#include <optional>

#include "books/stock_book.hpp"
#include "gst_engine/amount_limits.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"

namespace cq {

Product adjust_stock(Store& store, std::string_view product_id, double qty_change, const std::string& reason) {
    if (auto problem = quantity_problem("qty_change", qty_change)) throw Failure(FailureKind::refused, *problem);
    const std::string date = local_minute_now();
    const std::optional<Product> adjusted = store.write([&](AppData& d) -> std::optional<Product> {
        Product* product = find_product(d, product_id);
        if (product == nullptr) return std::nullopt;
        const std::string company(active_company(d));
        if (auto problem = stock_change_problem({{std::string(product_id), qty_change}}, company, d))
            throw Failure(FailureKind::refused, *problem);
        d.stock_adjustments.insert(d.stock_adjustments.begin(),
                                   move_stock(*product, company, qty_change, reason, date, d));
        return *product;
    });
    (void)store.save();
    if (!adjusted) throw Failure(FailureKind::not_found, "Product not found");
    return *adjusted;
}

}  // namespace cq
