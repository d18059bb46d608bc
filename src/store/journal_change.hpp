// The content of a journal record: what changed in the store since the last
// record, as JSON in the store's own form (records whole, through their
// field lists, so a new field needs nothing here).
//
//   {"set":   {"<key>": <value>, ...},             top-level values replaced whole
//    "splice":[["<key>", at, removed, [records]]], a list's items [at, at+removed)
//                                                  replaced by the records given
//    "drop":  ["<document id>", ...],              documents removed
//    "put":   [[at, {document}], ...]}             documents replaced, or inserted at `at`
//
// The writes note what they changed (see document_write.hpp): documents and
// new ledger entries, the two parts that grow without bound, are named; each
// other part they touched is compared with a copy of it as last recorded.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/document_write.hpp"
#include "store/json_write.hpp"
#include "store/records.hpp"

namespace cq {

class ChangeRecorder {
public:
    // Takes `data` as recorded (after a whole write or a load).
    void reset(const AppData& data);

    // The record of what changed from the recorded state to `now` as
    // `notes` tell: the named documents (each as it is now, replaced or
    // inserted where it stands, or dropped when gone; `position` finds them),
    // the new ledger entries, and what changed in the touched parts; "" when
    // nothing did. Throws JsonError for a value that cannot be written.
    std::string diff(const AppData& now, const ChangeNotes& notes, const DocumentWrite::Lookup& position,
                     const WriteOptions& opt);
    // After the record of the last diff is on disk: takes its parts as recorded.
    void commit(const AppData& now);

private:
    struct Splice {
        std::size_t field, at, removed, inserted;
    };
    AppData shadow_;                 // every part but the documents and the ledger
    std::vector<std::size_t> sets_;  // of the last diff
    std::vector<Splice> splices_;
};

// Positions of documents by id while records are applied.
class DocumentPositions {
public:
    // The position of `id` in `docs`, or docs.size().
    std::size_t find(const std::vector<Document>& docs, std::string_view id);
    void moved() { stale_ = true; }           // after an insertion or removal before the end
    void appended(const Document& d, std::size_t at) {
        if (!stale_) at_.emplace(d.id, at);
    }

private:
    std::unordered_map<std::string, std::size_t> at_;
    bool stale_ = true;
};

// Applies one record to `data`. Throws JsonError when it is not a record this
// store can apply (the data may then be changed in part).
void apply_change(std::string_view payload, AppData& data, DocumentPositions& positions,
                  SecretReader unprotect);

}  // namespace cq
