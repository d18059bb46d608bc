// Small document, line and product builders for the document endpoint tests.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace cq::test {

// A line of `qty` at `price` with no discount at 18 %.
inline DocumentItem item(std::string description, double qty, double price = 100) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.id = "item-" + description;
    std::replace(it.id.begin(), it.id.end(), ' ', '_');  // a line id holds no spaces
    it.description = std::move(description);
    it.qty = qty;
    it.price = price;
    it.discount_type = "flat";
    it.tax_rate = 18;
    return it;
}

// A new document (empty id and number) for a party in Maharashtra (27).
inline Document document(std::string type, std::vector<DocumentItem> items, std::string status = "Issued") {
    Document d = record_defaults<Document>();
    d.doc_type = std::move(type);
    d.status = std::move(status);
    d.date = "2026-04-05";  // in the financial year 2026-27
    d.customer_name = "Asha Traders";
    d.place_of_supply = "Maharashtra ( 27 )";
    d.items = std::move(items);
    return d;
}

inline Product product(std::string id, std::string name, double stock, std::string item_type = "goods") {
    Product p = record_defaults<Product>();
    p.id = std::move(id);
    p.name = std::move(name);
    p.current_stock = stock;
    p.item_type = std::move(item_type);
    p.synced = true;
    return p;
}

}  // namespace cq::test
