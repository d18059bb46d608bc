#include "books/stock_book.hpp"

#include <algorithm>
#include <cmath>

#include "gst_engine/stock_effect.hpp"
#include "store/company_scope.hpp"
#include "store/record_ids.hpp"
#include "store/store.hpp"

namespace cq {
namespace {

void add_to(std::vector<ProductQty>& moves, const std::string& product_id, double qty) {
    auto it = std::find_if(moves.begin(), moves.end(), [&](const ProductQty& m) { return m.product_id == product_id; });
    if (it == moves.end()) moves.push_back({product_id, qty});
    else it->qty += qty;
}

CompanyStock& entry_of(Product& product, std::string_view company) {
    auto it = std::find_if(product.company_stock.begin(), product.company_stock.end(),
                           [&](const CompanyStock& s) { return s.company_id == company; });
    if (it != product.company_stock.end()) return *it;
    return product.company_stock.emplace_back(CompanyStock{std::string(company), 0.0});
}

bool same_stock_inputs(const Document& a, const Document& b) {
    return a.doc_type == b.doc_type && a.status == b.status && a.reason == b.reason &&
           std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(),
                      [](const DocumentItem& x, const DocumentItem& y) {
                          return x.description == y.description && x.qty == y.qty;
                      });
}

}  // namespace

double stock_of(const Product& product, std::string_view company, const AppData& data) {
    if (product.company_stock.empty()) return company == active_company(data) ? product.current_stock : 0.0;
    for (const CompanyStock& s : product.company_stock)
        if (s.company_id == company) return s.current_stock;
    return 0.0;
}

std::size_t hold_unassigned_stock(AppData& data) {
    const std::string active(active_company(data));
    std::size_t given = 0;
    for (Product& p : data.products) {
        if (!p.company_stock.empty()) continue;
        p.company_stock.push_back({active, p.current_stock});
        if (p.current_stock != 0) ++given;
    }
    return given;
}

void show_active_stock(AppData& data) {
    const std::string active(active_company(data));
    for (Product& p : data.products) p.current_stock = stock_of(p, active, data);
}

Product* find_product(AppData& data, std::string_view id) {
    auto it = std::find_if(data.products.begin(), data.products.end(), [&](const Product& p) { return p.id == id; });
    return it == data.products.end() ? nullptr : &*it;
}

std::vector<ProductQty> current_moves(const Document& doc, const std::vector<Product>& products) {
    std::vector<ProductQty> moves;
    for (const StockDelta& d : stock_effect(doc, products)) moves.push_back({products[d.product].id, d.qty});
    return moves;
}

std::vector<ProductQty> moves_after_save(const Document* stored, const Document& saved,
                                         const std::vector<Product>& products) {
    if (stored != nullptr && same_stock_inputs(*stored, saved)) return stored->stock_moves;
    return current_moves(saved, products);
}

std::vector<ProductQty> moves_change(const std::vector<ProductQty>& before, const std::vector<ProductQty>& after) {
    std::vector<ProductQty> change = after;
    for (const ProductQty& m : before) add_to(change, m.product_id, -m.qty);
    std::erase_if(change, [](const ProductQty& m) { return m.qty == 0; });
    return change;
}

std::optional<std::string> stock_change_problem(const std::vector<ProductQty>& change, std::string_view company,
                                                const AppData& data) {
    for (const ProductQty& m : change) {
        auto it = std::find_if(data.products.begin(), data.products.end(),
                               [&](const Product& p) { return p.id == m.product_id; });
        if (it == data.products.end()) continue;
        if (!std::isfinite(m.qty) || !std::isfinite(stock_of(*it, company, data) + m.qty))
            return "quantity out of range: the stock of " + it->name + " would overflow";
    }
    return std::nullopt;
}

StockAdjustment move_stock(Product& product, std::string_view company, double qty, const std::string& reason,
                           const std::string& date, std::string_view active) {
    if (product.company_stock.empty()) product.company_stock.push_back({std::string(active), product.current_stock});
    CompanyStock& held = entry_of(product, company);
    held.current_stock += qty;
    if (company == active) product.current_stock = held.current_stock;
    return StockAdjustment{new_id(kAdjustmentIdPrefix), product.id,          product.name, qty, reason, date,
                           held.current_stock,          std::string(company)};
}

StockAdjustment move_stock(Product& product, std::string_view company, double qty, const std::string& reason,
                           const std::string& date, AppData& data) {
    return move_stock(product, company, qty, reason, date, active_company(data));
}

std::vector<StockAdjustment> move_products(const std::vector<ProductQty>& change, std::string_view company,
                                           const std::string& reason, const std::string& date,
                                           std::vector<Product>& products, std::string_view active) {
    std::vector<StockAdjustment> added;
    for (const ProductQty& m : change) {
        auto it =
            std::find_if(products.begin(), products.end(), [&](const Product& p) { return p.id == m.product_id; });
        if (it != products.end()) added.push_back(move_stock(*it, company, m.qty, reason, date, active));
    }
    std::reverse(added.begin(), added.end());
    return added;
}

LedgerPage company_ledger(const AppData& data, std::string_view company, std::size_t offset, std::size_t limit,
                          std::string_view product_id) {
    LedgerPage page;
    const bool active = company == active_company(data);
    for (const StockAdjustment& entry : data.stock_adjustments) {
        if (entry.company_id != company && !(active && entry.company_id.empty())) continue;
        if (!product_id.empty() && entry.product_id != product_id) continue;
        if (page.total >= offset && page.items.size() < limit) page.items.push_back(entry);
        ++page.total;
    }
    return page;
}

std::size_t bring_books_up(AppData& data) {
    std::size_t given = 0;
    if (data.books_version < kBooksVersion) {
        const std::string active(active_company(data));
        given = hold_unassigned_stock(data);
        for (StockAdjustment& entry : data.stock_adjustments)
            if (entry.company_id.empty()) entry.company_id = active;
        for (Document& doc : data.documents) doc.stock_moves = current_moves(doc, data.products);
        data.books_version = kBooksVersion;
    }
    show_active_stock(data);
    return given;
}

}  // namespace cq
