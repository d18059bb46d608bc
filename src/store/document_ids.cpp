#include "store/document_ids.hpp"

#include "store/document_write.hpp"

namespace cq {

std::optional<std::size_t> DocumentIds::position_of(std::string_view id) const {
    const auto it = at_.find(id);
    if (it == at_.end()) return std::nullopt;
    return it->second;
}

void DocumentIds::update(const std::vector<Document>& docs) {
    if (ids_.size() == docs.size()) {
        std::size_t i = 0;
        while (i < docs.size() && ids_[i] == docs[i].id) ++i;
        if (i == docs.size()) return;
    }
    rebuild(docs);
}

void DocumentIds::update_after(const std::vector<Document>& docs, const DocumentsShape& shape) {
    if (shape.removed()) {
        // Removals alone: then the list is what is left, in its order.
        if (docs.size() + shape.dropped.size() != ids_.size()) return rebuild(docs);
        for (const std::size_t at : shape.dropped) {
            if (at >= ids_.size()) return rebuild(docs);
            remove_at(at);
        }
        return;
    }
    if (docs.size() < ids_.size()) return rebuild(docs);
    for (std::size_t j = ids_.size(); j < docs.size(); ++j) add(docs[j].id);
}

void DocumentIds::rebuild(const std::vector<Document>& docs) {
    ids_.clear();
    at_.clear();
    ids_.reserve(docs.size());
    at_.reserve(docs.size());
    for (const Document& d : docs) add(d.id);
}

void DocumentIds::add(const std::string& id) {
    at_.emplace(id, static_cast<std::uint32_t>(ids_.size()));
    ids_.push_back(id);
}

void DocumentIds::remove_at(std::size_t position) {
    if (const auto it = at_.find(ids_[position]); it != at_.end() && it->second == position) at_.erase(it);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(position));
    // Every later document moves one place up.
    for (auto& [id, at] : at_)
        if (at > position) --at;
}

}  // namespace cq
