#include "books/store_upgrade.hpp"

#include <string>

#include "books/stock_book.hpp"
#include "store/company_scope.hpp"

namespace cq {

void upgrade_store(AppData& data, LoadLog log) {
    if (const std::size_t n = assign_missing_companies(data); n != 0 && log)
        log(std::to_string(n) + " stored document(s) had no company; given the active company " +
            std::string(active_company(data)));
    if (const std::size_t n = bring_books_up(data); n != 0 && log)
        log("Stock of " + std::to_string(n) +
            " product(s) kept before stock was held per company; given to the "
            "active company " +
            std::string(active_company(data)));
}

}  // namespace cq
