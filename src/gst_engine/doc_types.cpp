#include "gst_engine/doc_types.hpp"

namespace cq {

const DocType* find_doc_type(std::string_view id) {
    for (const DocType& t : kDocTypes)
        if (t.id == id) return &t;
    return nullptr;
}

std::string prefix_of(std::string_view doc_type, const Profile& company) {
    const DocType* t = find_doc_type(doc_type);
    if (t == nullptr || t->prefix.empty()) return company.invoice_prefix;
    return std::string(t->prefix);
}

StockMove stock_move_of(std::string_view doc_type) {
    const DocType* t = find_doc_type(doc_type);
    return t == nullptr ? StockMove::none : t->stock;
}

}  // namespace cq
