// The changing operations on documents, each one operation on the store with
// every rule that decides it: a save (numbering, numbers in use, status
// changes, stock, settlements), a delete, and the computation the editor
// previews. A refusal is a Failure (store/failure_kind.hpp), thrown before
// anything changes.
#pragma once

#include <string_view>

#include "books/books_index.hpp"
#include "store/store.hpp"

namespace cq {

// Saves a document as the page sent it: a new one (empty id) gets an id and
// created_at, and belongs to the active company; one with the id of a stored
// document replaces it and keeps its company. Every save sets updated_at, clears
// `synced`, fills an absent owner, runs the tax computation for the
// document's company, numbers an issued document whose number is empty and
// moves stock by the difference between the document's new and stored stock
// effect, with ledger entries. Then the store is saved (a failed save is kept
// in the store's save status). `today` is the local date of the save (the
// series of a document whose date does not parse). Answers the document as
// stored.
//
// Refused: an id reserved for sample data, an id the store does not hold that
// breaks the id rule (the document's, or a line's the stored version does
// not have: store/record_ids.hpp), lines or amounts no document can
// hold, tax fields no computation can take or billed figures beyond rounding
// (gst_engine/document_checks.hpp), a field a return cannot use (document_rules.hpp), a number of the
// wrong form, a stock movement out of range, settlements the bills do not
// allow, an exhausted series or a number too long for its prefix, a status
// change of a stored tax document that names no revision. Conflict: a copy
// older than the stored document (its `revision` is not the stored one:
// books/revisions.hpp), a number another document of the series holds, an
// issued tax document turned back into a draft. The stored document's
// revision is raised by 1.
Document save_document(Store& store, Document doc, std::string_view today);

// Deletes a stored document and reverses what it moved in stock, then saves
// the store; when no document has the id, nothing is touched or saved.
// Conflict: an issued tax document, which is cancelled, never deleted.
// Refused: a reversal that takes stock out of range.
void delete_document(Store& store, std::string_view id);

// The document computed for the company it belongs to (a stored document's
// own, else the active company), with its company_id as sent; nothing is
// stored. Refused as a save is for lines and amounts.
Document compute_document(const Store& store, Document doc);

// The stored document with this id, found through the books index (which
// the store keeps in line with the documents), or nullptr.
const Document* stored_document(const AppData& data, const BooksIndex& books, std::string_view id);

}  // namespace cq
