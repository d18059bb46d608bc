// Builds realistic stores for benchmarks and load tests: documents of three
// lines over a pool of customers and products, with ledger entries.
#pragma once

#include <cstddef>
#include <string>

#include "store/records.hpp"

namespace cq::bench {

// `products` products, each with an EAN-13 barcode (product_barcode).
AppData generate_store(std::size_t documents, unsigned seed = 42, std::size_t products = 300);

// The barcode of generated product `i`: "890", the number in nine digits and
// its check digit.
std::string product_barcode(std::size_t i);

// A new three-line sale invoice as the editor would send it (empty id/number).
Document sample_invoice(const AppData& store, std::size_t lines, unsigned seed);

}  // namespace cq::bench
