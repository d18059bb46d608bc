#include "store/document_write.hpp"

#include <algorithm>
#include <iterator>

namespace cq {

std::optional<std::size_t> DocumentWrite::position(std::string_view id) const {
    const std::vector<Document>& docs = data_.documents;
    // The index knows the documents as they were when the write began; after
    // a removal their positions moved, and the list is searched instead.
    if (!shape_.removed()) {
        if (const auto at = lookup_(id); at && *at < start_size_ && *at < docs.size() && docs[*at].id == id) return at;
        for (std::size_t i = start_size_; i < docs.size(); ++i)
            if (docs[i].id == id) return i;
        return std::nullopt;
    }
    const auto it = std::find_if(docs.begin(), docs.end(), [&](const Document& d) { return d.id == id; });
    if (it == docs.end()) return std::nullopt;
    return static_cast<std::size_t>(it - docs.begin());
}

const Document* DocumentWrite::find(std::string_view id) const {
    const auto at = position(id);
    return at ? &data_.documents[*at] : nullptr;
}

void DocumentWrite::put(const Document& doc) {
    // Named before and not stored now: dropped since the last save, so stored then.
    const bool named = notes_.documents.contains(doc.id);
    notes_.documents.emplace(doc.id);
    documents_changed_ = true;
    if (const auto at = position(doc.id)) {
        data_.documents[*at] = doc;
        if (*at < start_size_) shape_.replaced.push_back(*at);
        return;
    }
    if (!named) notes_.created.emplace(doc.id);
    data_.documents.push_back(doc);
}

void DocumentWrite::drop(std::string_view id) {
    const auto at = position(id);
    // Returning before anything is noted keeps index() and books() available when nothing was
    // removed.
    if (!at) return;
    notes_.documents.emplace(id);
    documents_changed_ = true;
    data_.documents.erase(data_.documents.begin() + static_cast<std::ptrdiff_t>(*at));
    shape_.dropped.push_back(*at);
}

void DocumentWrite::add_to_ledger(std::vector<StockAdjustment> entries) {
    if (entries.empty()) return;
    // Adds up over writes until the notes are cleared: 2 entries and then 3 make 5, the first 5 of
    // the ledger.
    notes_.ledger_added += entries.size();
    auto& ledger = data_.stock_adjustments;
    ledger.insert(ledger.begin(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}

}  // namespace cq
