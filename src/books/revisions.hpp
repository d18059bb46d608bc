// Revisions: every stored record carries the number of times it was saved,
// and a save names the revision of the copy it was made from. A save made
// from an older copy than the one stored (another tab, the window and a
// browser) would undo what came in between, a cancel say, and is refused as
// a conflict with nothing changed; the page then offers to reload.
//
// A save that names no revision (0: a client from before revisions) goes on
// as it always did for master records and companies, and for documents
// unless it changes the status of a tax document (issue, cancel: a type that
// goes into the GST returns or moves stock, a sale or purchase invoice, a
// credit or debit note): that one change is never taken from a client that
// cannot say what it saw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

enum class RevisionCheck {
    current,  // the save names the stored revision
    unnamed,  // the save names none (0) while the record is stored
    stale,    // the save names another revision than the stored one
};

// What the revision a save names (`sent`) says against the stored record's.
// A record stored before revisions (0) matches only a save that names 0.
RevisionCheck check_revision(std::uint64_t sent, std::uint64_t stored);

// The revision a record gets when saved over one stored at `stored` (1 for a new one).
inline std::uint64_t next_revision(const std::uint64_t* stored) { return stored ? *stored + 1 : 1; }

// "This Sale Invoice was changed since you opened it (cancelled at 14:02).
// Reload it to see the change.": what happened to the stored document, as the
// stored version tells it against the stale copy `sent`, and when (its
// updated_at in local time; the date too when it is not today's).
std::string stale_document_message(const Document& stored, const Document& sent);

// "This customer was changed since you opened it. Reload it to see the change."
std::string stale_record_message(std::string_view kind_name);

// The refusal of a status change of a tax document that names no revision,
// or nullopt when the save may go on.
std::optional<std::string> unnamed_status_change_problem(const Document& stored, const Document& sent);

// Throws the conflict (nothing changed) for a stale save of a document, or
// the refusal for an unnamed status change; sets `sent.revision` to the next one.
void settle_document_revision(Document& sent, const Document* stored);

// The same for a record of another kind (`kind_name`: "customer", ...),
// whose unnamed saves always go on.
template <class R>
void settle_record_revision(R& sent, const R* stored, std::string_view kind_name);

}  // namespace cq
