// Saving companies and the working profile, and switching the active
// company, each one operation on the store. Each company keeps its own
// stock: when the active company changes, products that hold no per-company
// stock yet give theirs to the company that was active, and every product
// then shows the new active company's stock.
#pragma once

#include <string_view>

#include "store/store.hpp"

namespace cq {

// Creates (empty id) or replaces by id one company, then saves the store.
// The first company saved while none is active becomes the active one;
// saving the active company refreshes the working profile. Refused: an
// invoice prefix that cannot make numbers, a GSTIN that is neither valid nor
// the one stored, an id no company holds that breaks the id rule
// (store/record_ids.hpp). Answers the company as stored.
Profile save_company(Store& store, Profile company);

// Makes the company with this id the active one, then saves the store. Not
// found: no such company.
void switch_company(Store& store, std::string_view company_id);

// Saves the working profile as the active company's record (a profile
// without an id is the active company's); while no company is active it
// becomes the active one. Refused: an invoice prefix that cannot make
// numbers, an id no company holds that breaks the id rule.
void save_profile(Store& store, Profile profile);

}  // namespace cq
