// The store's own lookup of its documents by id: where each one stands in the
// list. The store keeps it in line at the end of every write, under the same
// lock, whatever other indexes are plugged in; recorded writes and saves find
// documents through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/records.hpp"

namespace cq {

struct DocumentsShape;

class DocumentIds {
public:
    // Where the document with this id stands, or nullopt. Of two documents
    // with one id, the first.
    std::optional<std::size_t> position_of(std::string_view id) const;

    // In line with `docs`, whatever changed: one comparison per document
    // when every id stands where it stood.
    void update(const std::vector<Document>& docs);
    // The same after a recorded write (see document_write.hpp), at the cost
    // of the change: documents put anew where they stand keep their ids,
    // new ones were added at the end, removed ones left from the positions
    // `shape` lists. A removal mixed with additions is left to update().
    void update_after(const std::vector<Document>& docs, const DocumentsShape& shape);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    void rebuild(const std::vector<Document>& docs);
    void add(const std::string& id);
    void remove_at(std::size_t position);

    std::vector<std::string> ids_;  // the id at each position
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> at_;
};

}  // namespace cq
