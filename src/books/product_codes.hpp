// The products by barcode: an exact-code index the store keeps beside its
// records, so a scan at the counter finds its product in O(log n) whatever
// the size of the list. Codes are kept by their key (gst_engine/barcode.hpp:
// a UPC-A and the EAN-13 with a leading 0 are one pack).
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/derived_index.hpp"
#include "store/records.hpp"

namespace cq {

class ProductCodeIndex final : public DerivedIndex {
public:
    ProductCodeIndex() = default;
    explicit ProductCodeIndex(const AppData& data) { update(data); }

    // Brings the index in line with the products of `data`: a walk of the
    // list that finds nothing changed costs no rebuild.
    void update(const AppData& data);
    void on_write(const AppData& data) override { update(data); }
    void on_recorded_write(const AppData& data, const ChangeNotes&, const DocumentsShape&) override { update(data); }

    // Where in the product list the product with this barcode stands, or
    // nullopt (the code as scanned or typed, trimmed).
    std::optional<std::size_t> position_of(std::string_view code) const;
    std::size_t rebuilds() const { return rebuilds_; }

private:
    std::vector<std::string> codes_;                      // each product's barcode, by position
    std::map<std::string, std::size_t, std::less<>> at_;  // key -> position
    std::size_t rebuilds_ = 0;
};

// The product with this barcode in `data`, found through `index`; nullptr
// when no product carries it.
const Product* product_by_barcode(const AppData& data, const ProductCodeIndex& index, std::string_view code);

// The first product other than the one with id `except` whose barcode has
// the same key as `code` (a linear walk: for saves), or nullptr.
const Product* product_holding_barcode(const AppData& data, std::string_view code, std::string_view except);

}  // namespace cq
