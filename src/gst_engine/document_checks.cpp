#include "gst_engine/document_checks.hpp"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "gst_engine/address.hpp"
#include "gst_engine/decimal.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/tax.hpp"

namespace cq {
namespace {

bool valid_tax_rate(double rate) { return rate >= 0 && rate <= 100; }
// No rate of the compensation cess schedule comes near this.
constexpr double kMaxCessRate = 1000;
bool valid_cess_rate(double rate) { return rate >= 0 && rate <= kMaxCessRate; }

std::optional<std::string> cess_problem(double rate, double per_unit) {
    if (!valid_cess_rate(rate)) return std::string("cess_rate must be between 0 and 1000");
    if (per_unit < 0) return std::string("cess_per_unit must not be negative");
    return std::nullopt;
}

bool is_buyer_kind(std::string_view kind) { return kind.empty() || kind == kSezBuyer || kind == kDeemedExportBuyer; }

std::string rupees(double amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", amount);
    return text;
}

std::optional<std::string> item_problem(const DocumentItem& line) {
    const std::pair<std::string_view, double> non_negative[] = {
        {"qty", line.qty}, {"price", line.price}, {"discount", line.discount}};
    for (const auto& [field, value] : non_negative)
        if (value < 0) return std::string(field) + " must not be negative";
    if (line.discount_type == "percentage" && line.discount > 100)
        return std::string("discount must not be more than 100%");
    if (!valid_tax_rate(line.tax_rate)) return std::string("tax_rate must be between 0 and 100");
    return cess_problem(line.cess_rate, line.cess_per_unit);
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
    return cess_problem(product.cess_rate, product.cess_per_unit);
}

std::optional<std::string> tax_field_problem(const Document& doc) {
    const bool inward = is_inward_type(doc.doc_type);
    const std::string& override_type = doc.tax_type_override;
    if (!override_type.empty() && override_type != "intra" && override_type != "inter")
        return "tax_type_override must be \"\", \"intra\" or \"inter\", not \"" + override_type + "\"";
    if (!override_type.empty() && !inward)
        return std::string("tax_type_override is for a supplier's bill: a sale is taxed by its place of supply");
    if (!is_buyer_kind(doc.customer_kind))
        return "customer_kind must be \"\", \"sez\" or \"deemed_export\", not \"" + doc.customer_kind + "\"";
    if (!doc.customer_kind.empty() && inward)
        return std::string("customer_kind is for a buyer of ours, not a supplier");
    if (doc.customer_kind == kDeemedExportBuyer && doc.export_type == "WOPAY")
        return std::string("A deemed export bears its tax: export_type WOPAY is for exports and SEZ supplies");
    if (doc.billed_tax && !inward) return std::string("billed_tax is for a supplier's bill");
    const std::pair<std::string_view, double> billed[] = {{"billed_igst", doc.billed_igst},
                                                          {"billed_cgst", doc.billed_cgst},
                                                          {"billed_sgst", doc.billed_sgst},
                                                          {"billed_cess", doc.billed_cess}};
    for (const auto& [field, value] : billed)
        if (value < 0) return std::string(field) + " must not be negative";
    return std::nullopt;
}

std::optional<std::string> billed_tax_problem(const Document& doc) {
    if (!keeps_billed_tax(doc)) return std::nullopt;
    struct Head {
        std::string_view name;
        double billed, computed;
    };
    const Head heads[] = {{"IGST", doc.billed_igst, doc.total_igst},
                          {"CGST", doc.billed_cgst, doc.total_cgst},
                          {"SGST", doc.billed_sgst, doc.total_sgst},
                          {"cess", doc.billed_cess, doc.total_cess}};
    const Decimal tolerance = Decimal::from_double(kBilledTaxTolerance);
    for (const Head& h : heads) {
        const std::string which = "billed " + std::string(h.name) + " " + rupees(h.billed);
        if (h.computed == 0 && h.billed != 0)
            return which + " on a bill that bears no " + std::string(h.name) +
                   ": check the place of supply, or enter the tax type as the supplier charged it";
        const Decimal gap = Decimal::from_double(h.billed) - Decimal::from_double(h.computed);
        if ((gap - tolerance).is_positive() || (Decimal{} - gap - tolerance).is_positive())
            return which + " differs from the computed " + rupees(h.computed) + " by more than " +
                   rupees(kBilledTaxTolerance) + ": a bill may differ by its rounding only";
    }
    return std::nullopt;
}

std::optional<std::string> party_problem(const Party& party) {
    if (!is_buyer_kind(party.buyer_kind))
        return "buyer_kind must be \"\", \"sez\" or \"deemed_export\", not \"" + party.buyer_kind + "\"";
    return pin_code_problem("pin_code", party.pin_code);
}

}  // namespace cq
