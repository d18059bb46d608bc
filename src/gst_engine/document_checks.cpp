#include "gst_engine/document_checks.hpp"

#include <string_view>

namespace cq {
namespace {

bool valid_tax_rate(double rate) { return rate >= 0 && rate <= 100; }

std::optional<std::string> item_problem(const DocumentItem& line) {
    const std::pair<std::string_view, double> non_negative[] = {
        {"qty", line.qty}, {"price", line.price}, {"discount", line.discount}};
    for (const auto& [field, value] : non_negative)
        if (value < 0) return std::string(field) + " must not be negative";
    if (line.discount_type == "percentage" && line.discount > 100)
        return std::string("discount must not be more than 100%");
    if (!valid_tax_rate(line.tax_rate)) return std::string("tax_rate must be between 0 and 100");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> line_problem(const Document& doc) {
    for (std::size_t i = 0; i < doc.items.size(); ++i)
        if (auto problem = item_problem(doc.items[i])) return "Line " + std::to_string(i + 1) + ": " + *problem;
    return std::nullopt;
}

std::optional<std::string> product_problem(const Product& product) {
    if (product.price < 0) return std::string("price must not be negative");
    if (product.purchase_price < 0) return std::string("purchase_price must not be negative");
    if (!valid_tax_rate(product.tax_rate)) return std::string("tax_rate must be between 0 and 100");
    return std::nullopt;
}

}  // namespace cq
