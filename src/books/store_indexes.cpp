#include "books/store_indexes.hpp"

#include <memory>

#include "books/books_index.hpp"
#include "books/product_codes.hpp"
#include "store/document_index.hpp"

namespace cq {

void plug_store_indexes(Store& store) {
    DerivedIndexes indexes;
    indexes.push_back(std::make_unique<DocumentIndex>());
    indexes.push_back(std::make_unique<BooksIndex>());
    indexes.push_back(std::make_unique<ProductCodeIndex>());
    store.plug_indexes(std::move(indexes));
}

}  // namespace cq
