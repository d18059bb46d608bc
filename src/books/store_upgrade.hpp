// Bringing a store written by an earlier version up to what this program
// writes, in one step as it is read (the store file at start, a backup as it
// is restored). What stored files rely on is kept: the step only fills in
// what the earlier form left out.
#pragma once

#include "store/store.hpp"

namespace cq {

// Brings `data` up, each change told to `log` (when given) in one line:
//  - documents without a company (written before documents named theirs) are
//    given the active company;
//  - a store written before stock was kept per company (books_version 0) has
//    every product's stock and every ledger entry without a company given to
//    the active company, and every document records the moves today's rule
//    gives it (see bring_books_up);
//  - every product shows the active company's stock.
// A store already current is left as it is and nothing is logged, so
// bringing up twice is bringing up once. Fits load_store's StoreUpgrade.
void upgrade_store(AppData& data, LoadLog log);

}  // namespace cq
