// The indexes the program keeps beside a store's documents, plugged into it
// as derived indexes (see store/derived_index.hpp).
#pragma once

#include "store/store.hpp"

namespace cq {

// Plugs the document index (register pages, numbers, searches), the books
// index (balances, the outstanding list, party ledgers) and the products by
// barcode into `store`. Once,
// before the store is shared: start-up, and tests in their fixtures.
void plug_store_indexes(Store& store);

}  // namespace cq
