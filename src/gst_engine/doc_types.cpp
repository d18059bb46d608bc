#include "gst_engine/doc_types.hpp"

#include "gst_engine/financial_year.hpp"

namespace cq {

const DocType* find_doc_type(std::string_view id) {
    for (const DocType& t : kDocTypes)
        if (t.id == id) return &t;
    return nullptr;
}

std::string doc_type_name(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return std::string(t ? t->name : doc_type);
}

std::string prefix_of(std::string_view doc_type, const Profile& company, int fy_start_year) {
    const DocType* t = find_doc_type(doc_type);
    if (t != nullptr && !t->series.empty()) return std::string(t->series) + std::to_string(fy_start_year) + "-";
    constexpr std::string_view token = "{FY}";
    std::string prefix = company.invoice_prefix;
    const std::string year = financial_year_short(fy_start_year);
    for (std::size_t at = prefix.find(token); at != std::string::npos; at = prefix.find(token, at + year.size()))
        prefix.replace(at, token.size(), year);
    return prefix;
}

StockMove stock_move_of(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t == nullptr ? StockMove::none : t->stock;
}

bool is_inward_type(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t != nullptr && t->inward;
}

bool is_outward_gst_type(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t != nullptr && t->gst_number && !t->inward;
}

std::string_view bill_type_adjusted(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t == nullptr ? std::string_view() : t->adjusts_bill;
}

bool lowers_bill(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t != nullptr && t->lowers_bill;
}

}  // namespace cq
