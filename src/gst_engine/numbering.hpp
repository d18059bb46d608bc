// Document numbers: a prefix per type followed by the store's one counter,
// next_invoice_num, shared by every type and every company.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// The prefix followed by the counter, zero-padded to at least four digits:
// ("BILL-2026-", 1) -> "BILL-2026-0001", ("INV-", 12345) -> "INV-12345".
std::string number_text(std::string_view prefix, std::uint64_t counter);

// The number the next server-numbered document of this type would receive.
std::string preview_number(std::string_view doc_type, const AppData& data);

enum class NumberOutcome {
    kept,       // the document's own number stays, the counter is untouched
    assigned,   // an empty number was filled from the counter
    consumed,   // a new document brought the previewed number: the counter moved past it
    exhausted,  // the counter is at its maximum and cannot hand out another number
};

// Numbers a document being saved (call under the store's write lock).
// An empty invoice_number is filled from the counter, which then advances.
// A new document (one that arrived without an id) whose number equals the
// current preview for its type takes that number the same way, so editors
// that fill in the preview do not hand the same number out twice.
// On `exhausted` nothing has changed.
NumberOutcome assign_number(Document& doc, AppData& data, bool is_new);

}  // namespace cq
