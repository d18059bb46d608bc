// Builds realistic stores for benchmarks and load tests: documents of three
// lines over a pool of customers and products, with ledger entries.
#pragma once

#include <cstddef>

#include "store/records.hpp"

namespace cq::bench {

AppData generate_store(std::size_t documents, unsigned seed = 42);

// A new three-line sale invoice as the editor would send it (empty id/number).
Document sample_invoice(const AppData& store, std::size_t lines, unsigned seed);

}  // namespace cq::bench
