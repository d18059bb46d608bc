// An index the store keeps beside its documents (the document index, the
// books index): built from the store, brought in line at the end of every
// write under the same lock, read under the read lock with the data. The
// store knows them only through this interface; the program plugs them in at
// start-up (Store::plug_indexes), and tests do the same in their fixtures.
#pragma once

#include <memory>
#include <vector>

#include "store/records.hpp"

namespace cq {

struct ChangeNotes;
struct DocumentsShape;

class DerivedIndex {
public:
    virtual ~DerivedIndex() = default;

    // Brings the index in line with `data`, whatever changed: when it is
    // plugged in, and after a write() of unknown extent.
    virtual void on_write(const AppData& data) = 0;
    // The same after a recorded write (see document_write.hpp): `notes` name
    // the documents put or dropped since the last save, `shape` tells how
    // this write changed the list of documents.
    virtual void on_recorded_write(const AppData& data, const ChangeNotes& notes, const DocumentsShape& shape) = 0;

protected:
    // Copied and moved only as the index it is part of (never sliced).
    DerivedIndex() = default;
    DerivedIndex(const DerivedIndex&) = default;
    DerivedIndex& operator=(const DerivedIndex&) = default;
    DerivedIndex(DerivedIndex&&) = default;
    DerivedIndex& operator=(DerivedIndex&&) = default;
};

using DerivedIndexes = std::vector<std::unique_ptr<DerivedIndex>>;

// The index of kind Index among `indexes`, or nullptr when none is plugged in.
template <class Index>
const Index* find_index(const DerivedIndexes& indexes) {
    for (const auto& index : indexes)
        if (const auto* found = dynamic_cast<const Index*>(index.get())) return found;
    return nullptr;
}

}  // namespace cq
