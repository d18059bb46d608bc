#include "gst_engine/amount_limits.hpp"

#include <cmath>
#include <string_view>
#include <utility>

namespace cq {
namespace {

const std::string kAmountBound = "₹10,00,00,00,00,00,000 (ten lakh crore)";
const std::string kQuantityBound = "1000000000";

// The first of the named values whose size passes `bound`, as "<name> must not be more than <shown>".
std::optional<std::string> first_beyond(std::initializer_list<std::pair<std::string_view, double>> values, double bound,
                                        const std::string& shown) {
    for (const auto& [name, value] : values)
        if (!(std::fabs(value) <= bound)) return std::string(name) + " must not be more than " + shown;
    return std::nullopt;
}

std::optional<std::string> on_line(std::size_t index, std::optional<std::string> problem) {
    if (!problem) return std::nullopt;
    return "Line " + std::to_string(index + 1) + ": " + *problem;
}

}  // namespace

std::optional<std::string> input_amount_problem(const Document& doc) {
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const DocumentItem& line = doc.items[i];
        if (auto p = on_line(i, first_beyond({{"qty", line.qty}}, kMaxQuantity, kQuantityBound))) return p;
        const double flat_discount = line.discount_type == "percentage" ? 0.0 : line.discount;
        if (auto p = on_line(
                i, first_beyond(
                       {{"price", line.price}, {"discount", flat_discount}, {"cess_per_unit", line.cess_per_unit}},
                       kMaxBillAmount, kAmountBound)))
            return p;
    }
    for (std::size_t i = 0; i < doc.payments.size(); ++i)
        if (auto p = first_beyond({{"amount", doc.payments[i].amount}}, kMaxBillAmount, kAmountBound))
            return "Payment " + std::to_string(i + 1) + ": " + *p;
    return first_beyond({{"payment_received", doc.payment_received},
                         {"amount_tendered", doc.amount_tendered},
                         {"billed_igst", doc.billed_igst},
                         {"billed_cgst", doc.billed_cgst},
                         {"billed_sgst", doc.billed_sgst},
                         {"billed_cess", doc.billed_cess}},
                        kMaxBillAmount, kAmountBound);
}

std::optional<std::string> computed_amount_problem(const Document& doc) {
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const DocumentItem& line = doc.items[i];
        if (auto p = on_line(i, first_beyond({{"taxable value", line.taxable_value},
                                              {"CGST", line.cgst_amount},
                                              {"SGST", line.sgst_amount},
                                              {"IGST", line.igst_amount},
                                              {"cess", line.cess_amount},
                                              {"amount", line.total}},
                                             kMaxBillAmount, kAmountBound)))
            return p;
    }
    return first_beyond(
        {{"total taxable value", doc.total_taxable}, {"total tax", doc.total_tax}, {"grand total", doc.grand_total}},
        kMaxBillAmount, kAmountBound);
}

std::optional<std::string> money_problem(std::string_view field, double rupees) {
    return first_beyond({{field, rupees}}, kMaxBillAmount, kAmountBound);
}

std::optional<std::string> quantity_problem(std::string_view field, double qty) {
    return first_beyond({{field, qty}}, kMaxQuantity, kQuantityBound);
}

std::optional<std::string> party_amount_problem(const Party& party) {
    return money_problem("opening_balance", party.opening_balance);
}

std::optional<std::string> product_amount_problem(const Product& product) {
    if (auto p = first_beyond({{"price", product.price},
                               {"purchase_price", product.purchase_price},
                               {"cess_per_unit", product.cess_per_unit}},
                              kMaxBillAmount, kAmountBound))
        return p;
    return quantity_problem("low_stock_threshold", product.low_stock_threshold);
}

std::optional<std::string> opening_stock_problem(const Product& product) {
    return quantity_problem("current_stock", product.current_stock);
}

}  // namespace cq
