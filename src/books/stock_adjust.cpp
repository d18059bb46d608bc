#include "books/stock_adjust.hpp"

#include <cmath>
#include <optional>

#include "books/stock_book.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"

namespace cq {

Product adjust_stock(Store& store, std::string_view product_id, double qty_change, const std::string& reason) {
    const std::string date = local_minute_now();
    const std::optional<Product> adjusted = store.write([&](AppData& d) -> std::optional<Product> {
        Product* product = find_product(d, product_id);
        if (product == nullptr) return std::nullopt;
        const std::string company(active_company(d));
        if (!std::isfinite(stock_of(*product, company, d) + qty_change))
            throw Failure(FailureKind::refused, "qty_change puts the stock out of range");
        d.stock_adjustments.insert(d.stock_adjustments.begin(),
                                   move_stock(*product, company, qty_change, reason, date, d));
        return *product;
    });
    (void)store.save();
    if (!adjusted) throw Failure(FailureKind::not_found, "Product not found");
    return *adjusted;
}

}  // namespace cq
