#include "reports/master_sheets.hpp"

#include "gst_engine/tax.hpp"

namespace cq {

namespace {

ColumnKind column_kind(MasterValue v) {
    switch (v) {
        case MasterValue::money: return ColumnKind::money;
        case MasterValue::quantity: return ColumnKind::quantity;
        case MasterValue::rate: return ColumnKind::rate;
        case MasterValue::days: return ColumnKind::count;
        case MasterValue::text: break;
    }
    return ColumnKind::text;
}

Cell product_cell(const Product& p, std::string_view key) {
    if (key == "name") return p.name;
    if (key == "sku") return p.sku;
    if (key == "barcode") return p.barcode;
    if (key == "hsn_sac") return p.hsn_sac;
    if (key == "uom") return p.uom;
    if (key == "item_type") return p.item_type;
    if (key == "price") return p.price;
    if (key == "purchase_price") return p.purchase_price;
    if (key == "mrp") return p.mrp;
    if (key == "wholesale_price") return p.wholesale_price;
    if (key == "tax_rate") return p.tax_rate;
    if (key == "cess_rate") return p.cess_rate;
    if (key == "cess_per_unit") return p.cess_per_unit;
    if (key == "opening_stock") return p.item_type == "service" ? 0.0 : p.current_stock;
    if (key == "opening_stock_value")
        return p.item_type == "service" ? 0.0 : round_paise(p.current_stock * p.purchase_price);
    if (key == "low_stock_threshold") return p.low_stock_threshold;
    if (key == "description") return p.description;
    return std::monostate{};
}

Cell party_cell(const Party& p, std::string_view key) {
    if (key == "name") return p.name;
    if (key == "gstin") return p.gstin;
    if (key == "pan") return p.pan;
    if (key == "phone") return p.phone;
    if (key == "email") return p.email;
    if (key == "address") return p.address;
    if (key == "city") return p.city;
    if (key == "pin_code") return p.pin_code;
    if (key == "state") return p.state_name;
    if (key == "credit_days") return p.credit_days;
    if (key == "opening_balance") return p.opening_balance;
    return std::monostate{};
}

}  // namespace

Table master_template(MasterKind kind) {
    Table t;
    t.id = std::string(master_kind_name(kind));
    t.sheet = kind == MasterKind::products ? "Items" : kind == MasterKind::customers ? "Customers" : "Suppliers";
    t.title = t.sheet;
    for (const MasterColumn& c : master_columns(kind))
        t.columns.push_back({std::string(c.heading), column_kind(c.value)});
    return t;
}

Table master_table(const AppData& data, MasterKind kind) {
    Table t = master_template(kind);
    const auto columns = master_columns(kind);
    const auto add = [&](const auto& record, auto cell_of) {
        std::vector<Cell> cells;
        cells.reserve(columns.size());
        for (const MasterColumn& c : columns) cells.push_back(cell_of(record, c.key));
        t.add_row(std::move(cells));
    };
    if (kind == MasterKind::products) {
        for (const Product& p : data.products) add(p, product_cell);
    } else {
        for (const Party& p : kind == MasterKind::customers ? data.customers : data.suppliers) add(p, party_cell);
    }
    return t;
}

}  // namespace cq
