// The content of a journal record: what changed in the store since the last
// record, as JSON in the store's own form (records whole, through their
// field lists, so a new field needs nothing here).
//
//   {"set":   {"<key>": <value>, ...},             top-level values replaced whole
//    "splice":[["<key>", at, removed, [records], ["<removed key>", ...]]],
//                                                  a list's items [at, at+removed)
//                                                  replaced by the records given;
//                                                  the keys of the items removed
//                                                  follow when there are any
//    "drop":  ["<document id>", ...],              documents removed
//    "new":   ["<document id>", ...],              of the documents put, those not
//                                                  stored before
//    "put":   [[at, {document}], ...]}             documents replaced, or inserted at `at`
//
// An item's key is its id (a number series: its company, type and year).
// Records of earlier versions have neither the removed keys nor "new".
//
// The writes note what they changed (see document_write.hpp): documents and
// new ledger entries, the two parts that grow without bound, are named; each
// other part they touched is compared with a copy of it as last recorded.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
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
    void moved() { stale_ = true; }  // after an insertion or removal before the end
    void appended(const Document& d, std::size_t at) {
        if (!stale_) at_.emplace(d.id, at);
    }

private:
    std::unordered_map<std::string, std::size_t> at_;
    bool stale_ = true;
};

// A record that reads well but does not fit the store it is applied to: the
// items it removes are not where it says, or (in a checked replay) an id is
// stored where it adds one, or missing where it changes one.
struct ChangeConflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Applies one record to `data`. Throws JsonError when it is not a record this
// store can apply, ChangeConflict when it does not fit the store (the data may
// then be changed in part in either case).
void apply_change(std::string_view payload, AppData& data, DocumentPositions& positions, SecretReader unprotect);

// A replay of records on a store they were not written on (a journal kept
// aside because the store file changed under it): each record is applied only
// where the ids are as it expects. No list may gain a second item under one
// key; the documents a record adds must not be stored yet, and (for records
// that name their new documents) those it changes must be.
class CheckedReplay {
public:
    explicit CheckedReplay(bool records_name_new) : names_new_(records_name_new) {}
    bool names_new() const { return names_new_; }
    DocumentPositions& positions() { return positions_; }
    // How many items of the list at field `field` carry each key; filled at first use.
    std::unordered_map<std::string, std::size_t>* counts(std::size_t field) {
        const auto it = counts_.find(field);
        return it == counts_.end() ? nullptr : &it->second;
    }
    std::unordered_map<std::string, std::size_t>& start_counts(std::size_t field) { return counts_[field]; }

private:
    bool names_new_;
    DocumentPositions positions_;
    std::map<std::size_t, std::unordered_map<std::string, std::size_t>> counts_;
};

// Applies one record as apply_change does, with the checks of a replay.
void apply_change_checked(std::string_view payload, AppData& data, CheckedReplay& replay, SecretReader unprotect);

}  // namespace cq
