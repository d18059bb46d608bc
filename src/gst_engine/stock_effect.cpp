#include "gst_engine/stock_effect.hpp"

#include <algorithm>
#include <string_view>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/text_fold.hpp"

namespace cq {
namespace {

// Adds qty to the product's entry, making the entry on first sight.
void add_to(StockEffect& effect, std::size_t product, double qty) {
    auto it = std::find_if(effect.begin(), effect.end(), [&](const StockDelta& d) { return d.product == product; });
    if (it == effect.end()) effect.push_back({product, qty});
    else it->qty += qty;
}

std::string_view event_suffix(StockEvent event) {
    switch (event) {
        case StockEvent::created: return "";
        case StockEvent::edited: return " edited";
        case StockEvent::issued: return " issued";
        case StockEvent::cancelled: return " cancelled";
        case StockEvent::reissued: return " reissued";
        case StockEvent::deleted: return " deleted";
    }
    return "";
}

}  // namespace

const Product* product_of_line(const DocumentItem& line, const std::vector<Product>& products) {
    auto it = std::find_if(products.begin(), products.end(),
                           [&](const Product& p) { return same_ignoring_ascii_case(p.name, line.description); });
    if (it == products.end() || it->item_type == "service") return nullptr;
    return &*it;
}

StockEffect stock_effect(const Document& doc, const std::vector<Product>& products) {
    const DocType* type = find_doc_type(doc.doc_type);
    if (type == nullptr || type->stock == StockMove::none || doc.status != "Issued") return {};
    if (!type->stock_reason.empty() && doc.reason != type->stock_reason) return {};
    const double sign = type->stock == StockMove::in ? 1.0 : -1.0;
    StockEffect effect;
    for (const DocumentItem& line : doc.items) {
        const Product* product = product_of_line(line, products);
        if (product != nullptr) add_to(effect, static_cast<std::size_t>(product - products.data()), sign * line.qty);
    }
    return effect;
}

StockEffect effect_change(const StockEffect& before, const StockEffect& after) {
    StockEffect change = after;
    for (const StockDelta& d : before) add_to(change, d.product, -d.qty);
    std::erase_if(change, [](const StockDelta& d) { return d.qty == 0; });
    return change;
}

StockEvent save_event(const Document* stored, const Document& saved) {
    if (stored == nullptr) return StockEvent::created;
    if (stored->status == saved.status) return StockEvent::edited;
    if (saved.status == "Cancelled") return StockEvent::cancelled;
    if (saved.status == "Issued") return stored->status == "Cancelled" ? StockEvent::reissued : StockEvent::issued;
    return StockEvent::edited;
}

std::string ledger_reason(const Document& doc, StockEvent event) {
    const DocType* type = find_doc_type(doc.doc_type);
    std::string reason =
        std::string(type ? type->ledger_name : std::string_view(doc.doc_type)) + " " + doc.invoice_number;
    if (event == StockEvent::created && type != nullptr && !type->stock_reason.empty()) {
        std::string note(type->stock_reason);
        std::transform(note.begin(), note.end(), note.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        reason += " " + note;
    }
    return reason += event_suffix(event);
}

}  // namespace cq
