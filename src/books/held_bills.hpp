// Bills on hold at the counter: a bill half made is parked while another
// customer is served, and brought back later. A held bill is kept in the
// store (so it survives a restart) as the form stood, and takes no number:
// it is numbered like any new bill when it is finally saved. Each company
// sees its own held bills.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "store/store.hpp"

namespace cq {

// The most bills one company may have on hold at a time.
inline constexpr std::size_t kMaxHeldBills = 100;

// Puts `document` on hold for the active company, then saves the store:
// a new held bill when `id` is empty, else it replaces the held bill with
// that id (a bill brought back and parked again). The held copy carries no
// id and no number. Refused: a document type without lines (receipts and
// payments) or unknown, a bill without a line that names something, more
// than kMaxHeldBills held bills. An id that names no held bill of the
// active company (discarded meanwhile) is held anew under a new id. Answers
// the held bill as stored.
HeldBill hold_bill(Store& store, std::string_view id, Document document);

// The active company's held bills, oldest first.
std::vector<HeldBill> held_bills(const AppData& data);

// Removes the held bill with this id (brought back and saved, or
// discarded), then saves the store; an id that names none changes nothing.
void drop_held_bill(Store& store, std::string_view id);

}  // namespace cq
