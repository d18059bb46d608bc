// What a recorded write may change, and how: the handle a write_tracked()
// function gets instead of the store itself.
//
// It reads the whole store, but changes reach the store only through it:
//  - documents through put() and drop(), each so named;
//  - the stock ledger only by new entries in front (add_to_ledger());
//  - any other part through part(), which notes the part as touched.
// So a save knows what changed without comparing the store with what was
// saved: documents and ledger entries as named, and of the other parts only
// the touched ones are compared. A mutable reference to the documents or the
// ledger cannot be had here at all (part() refuses them when compiled).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "store/derived_index.hpp"
#include "store/records.hpp"

namespace cq {

// The number of top-level parts of the store (its field list).
inline constexpr std::size_t kStoreParts = std::tuple_size_v<std::remove_cvref_t<decltype(AppData::fields())>>;

// The top-level part of the store a member names (its place in the field list).
template <class T>
std::size_t store_part_index(T AppData::*member) {
    std::size_t i = 0, found = kStoreParts;
    for_each_field<AppData>([&](const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.member)>, T AppData::*>)
            if (field.member == member) found = i;
        ++i;
    });
    return found;
}

// What recorded writes changed since the last save: read by the save to
// build the journal record, cleared once it is on disk.
struct ChangeNotes {
    std::set<std::string, std::less<>> documents;  // ids put or dropped
    std::set<std::string, std::less<>> created;    // of them, those not stored at the last save
    std::bitset<kStoreParts> touched;              // parts reached through part()
    std::size_t ledger_added = 0;                  // entries put in front of the ledger
    void clear() {
        documents.clear();
        created.clear();
        touched.reset();
        ledger_added = 0;
    }
};

// How one write changed the list of documents, for the indexes.
struct DocumentsShape {
    std::vector<std::size_t> replaced;  // positions whose document was put anew
    // Where each removed document stood when it left, in order (positions
    // after it moved up).
    std::vector<std::size_t> dropped;
    bool removed() const { return !dropped.empty(); }
};

class DocumentWrite {
public:
    // The position of a stored document by id (the store's own lookup), or nullopt.
    using Lookup = std::function<std::optional<std::size_t>(std::string_view)>;

    DocumentWrite(AppData& data, ChangeNotes& notes, DocumentsShape& shape, Lookup lookup,
                  const DerivedIndexes* indexes = nullptr)
        : data_(data),
          notes_(notes),
          shape_(shape),
          lookup_(std::move(lookup)),
          indexes_(indexes),
          start_size_(data.documents.size()) {}

    const AppData& data() const { return data_; }
    // The plugged-in index of kind Index (the document index, the books
    // index), while it is still that of data().documents (until the first
    // put() or drop()); nullptr after, and when none is plugged in.
    template <class Index>
    const Index* index() const {
        return documents_changed_ || indexes_ == nullptr ? nullptr : find_index<Index>(*indexes_);
    }

    // The stored document with this id, or nullptr.
    const Document* find(std::string_view id) const;

    // Stores `doc`: in place of the stored document with its id, or at the end.
    void put(const Document& doc);
    // Removes the document with this id (nothing when there is none).
    void drop(std::string_view id);

    // Puts `entries` in front of the stock ledger, in their order (newest first).
    void add_to_ledger(std::vector<StockAdjustment> entries);

    // Any other part of the store, to change.
    template <class T>
    T& part(T AppData::*member) {
        static_assert(!std::is_same_v<T, std::vector<Document>>, "documents change through put() and drop()");
        static_assert(!std::is_same_v<T, decltype(AppData::stock_adjustments)>,
                      "the stock ledger changes through add_to_ledger()");
        notes_.touched.set(store_part_index(member));
        return data_.*member;
    }

private:
    std::optional<std::size_t> position(std::string_view id) const;

    AppData& data_;
    ChangeNotes& notes_;
    DocumentsShape& shape_;
    Lookup lookup_;
    const DerivedIndexes* indexes_;
    bool documents_changed_ = false;
    std::size_t start_size_;  // documents before this write; those after are new
};

}  // namespace cq
