// Stock kept per company, moved only through recorded movements. The product
// list is shared by every company; each product holds every company's stock
// in `company_stock`, and `current_stock` shows the active company's. A
// document keeps in `stock_moves` what it actually moved, so editing,
// cancelling or deleting it reverses exactly that, whatever became of the
// product names since. Pure: no locks; the handlers call these under the
// store's write lock.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.hpp"

namespace cq {

// The company's stock of the product (0 when it holds none). A product that
// holds no per-company stock yet (made outside the handlers, or read from an
// older store) holds `current_stock` in the active company.
double stock_of(const Product& product, std::string_view company, const AppData& data);

// Gives the active company the `current_stock` of every product that holds no
// per-company stock yet; answers how many of them held stock. Called before
// the active company changes.
std::size_t hold_unassigned_stock(AppData& data);

// Sets every product's `current_stock` to the active company's stock; called
// after the active company changed.
void show_active_stock(AppData& data);

// The product with this id, or nullptr.
Product* find_product(AppData& data, std::string_view id);

// What the document moves as it stands now, by today's product names (see
// stock_effect.hpp), as product ids and signed quantities.
std::vector<ProductQty> current_moves(const Document& doc, const std::vector<Product>& products);

// The moves a document saved as `saved` over `stored` holds: the stored moves
// when nothing that decides them changed (type, status, reason, each line's
// description and quantity), else its current moves.
std::vector<ProductQty> moves_after_save(const Document* stored, const Document& saved,
                                         const std::vector<Product>& products);

// Per product the difference from `before` to `after`, products without
// change left out, in the order they are first named.
std::vector<ProductQty> moves_change(const std::vector<ProductQty>& before, const std::vector<ProductQty>& after);

// The first movement that would take a company's stock out of range, as a
// message; products no longer in the list are passed over.
std::optional<std::string> stock_change_problem(const std::vector<ProductQty>& change, std::string_view company,
                                                const AppData& data);

// Moves the company's stock by each change (`active`: the active company's
// id) and answers the movements as ledger entries with `reason` and `date`,
// newest first, to go in front of the ledger. Products no longer in the list
// are passed over: there is no stock left to correct.
std::vector<StockAdjustment> move_products(const std::vector<ProductQty>& change, std::string_view company,
                                           const std::string& reason, const std::string& date,
                                           std::vector<Product>& products, std::string_view active);

// One movement of a product's stock in a company, recorded in the ledger;
// answers the ledger entry.
StockAdjustment move_stock(Product& product, std::string_view company, double qty, const std::string& reason,
                           const std::string& date, AppData& data);
StockAdjustment move_stock(Product& product, std::string_view company, double qty, const std::string& reason,
                           const std::string& date, std::string_view active);

// The ledger entries of one company, newest first, of one product when
// `product_id` is not empty: those from `offset` on, at most `limit`, and how
// many there are. An entry without a company (from an older store) counts as
// the active company's.
struct LedgerPage {
    std::vector<StockAdjustment> items;
    std::size_t total = 0;
};
LedgerPage company_ledger(const AppData& data, std::string_view company, std::size_t offset, std::size_t limit,
                          std::string_view product_id = {});

// Brings a store written before stock was kept per company up to
// kBooksVersion: every product's stock, and every ledger entry without a
// company, go to the active company; every document records the moves
// today's rule gives it. Then shows the active company's stock. Answers the
// number of products holding stock that was given to the active company (0
// when the store was already current).
std::size_t bring_books_up(AppData& data);

}  // namespace cq
