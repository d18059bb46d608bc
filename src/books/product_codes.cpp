#include "books/product_codes.hpp"

#include "gst_engine/barcode.hpp"

namespace cq {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

void ProductCodeIndex::update(const AppData& data) {
    const auto& products = data.products;
    bool same = products.size() == codes_.size();
    for (std::size_t i = 0; same && i < products.size(); ++i) same = products[i].barcode == codes_[i];
    if (same) return;
    ++rebuilds_;
    codes_.clear();
    at_.clear();
    codes_.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        codes_.push_back(products[i].barcode);
        // The first product with a code keeps it (saves refuse a second).
        if (!products[i].barcode.empty()) at_.emplace(barcode_key(products[i].barcode), i);
    }
}

std::optional<std::size_t> ProductCodeIndex::position_of(std::string_view code) const {
    code = trimmed(code);
    if (code.empty()) return std::nullopt;
    const auto it = at_.find(barcode_key(code));
    if (it == at_.end()) return std::nullopt;
    return it->second;
}

const Product* product_by_barcode(const AppData& data, const ProductCodeIndex& index, std::string_view code) {
    const auto position = index.position_of(code);
    if (!position || *position >= data.products.size()) return nullptr;
    return &data.products[*position];
}

const Product* product_holding_barcode(const AppData& data, std::string_view code, std::string_view except) {
    const std::string key = barcode_key(code);
    for (const Product& product : data.products)
        if (product.id != except && !product.barcode.empty() && barcode_key(product.barcode) == key) return &product;
    return nullptr;
}

}  // namespace cq
