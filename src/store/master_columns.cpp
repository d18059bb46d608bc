#include "store/master_columns.hpp"

#include <array>
#include <cctype>

namespace cq {

namespace {

using V = MasterValue;

constexpr std::array<MasterColumn, 17> kProductColumns{{
    {"name", "Name", V::text, true, "itemname|productname|item|product|particulars|descriptionofgoods|itemdescription"},
    {"sku", "SKU", V::text, false, "itemcode|productcode|code|partno|partnumber|skucode"},
    {"barcode", "Barcode", V::text, false, "ean|eancode|upc|gtin|barcodeno"},
    {"hsn_sac", "HSN/SAC", V::text, false, "hsn|sac|hsncode|saccode|hsnsaccode|hsnsac"},
    {"uom", "Unit", V::text, false, "uom|uqc|units|unitofmeasure|measure"},
    {"item_type", "Type", V::text, false, "itemtype|producttype|goodsorservice|goodsservice"},
    {"price", "Selling Price", V::money, false, "saleprice|salesprice|sellingrate|salerate|rate|price|retailprice"},
    {"purchase_price", "Purchase Price", V::money, false, "purchaserate|costprice|cost|buyingprice|purchase"},
    {"mrp", "MRP", V::money, false, "maximumretailprice|mrprice"},
    {"wholesale_price", "Wholesale Price", V::money, false, "wholesalerate|wholesale|dealerprice"},
    {"tax_rate", "GST Rate", V::rate, false, "gst|gstpercent|taxrate|tax|igstrate|igst|rateofgst|gstrateinpercent"},
    {"cess_rate", "Cess Rate", V::rate, false, "cess|cesspercent|cessrateinpercent"},
    {"cess_per_unit", "Cess per Unit", V::money, false, "cessamountperunit|specificcess|cessperqty"},
    {"opening_stock", "Opening Stock", V::quantity, false,
     "openingqty|openingquantity|stock|qty|quantity|currentstock|closingstock"},
    {"opening_stock_value", "Opening Stock Value", V::money, false, "openingvalue|stockvalue|openingstockamount|value"},
    {"low_stock_threshold", "Low Stock Alert", V::quantity, false,
     "reorderlevel|minimumstock|minstock|lowstockthreshold|lowstock"},
    {"description", "Description", V::text, false, "details|remarks|notes"},
}};

constexpr std::array<MasterColumn, 11> kPartyColumns{{
    {"name", "Name", V::text, true,
     "partyname|customername|suppliername|customer|supplier|party|ledgername|companyname|name"},
    {"gstin", "GSTIN", V::text, false, "gstno|gstnumber|gstinuin|gstin|gst|gstinno"},
    {"pan", "PAN", V::text, false, "panno|pannumber|itpan"},
    {"phone", "Phone", V::text, false, "mobile|mobileno|phoneno|phonenumber|contact|contactno|contactnumber|whatsapp"},
    {"email", "Email", V::text, false, "emailid|mail|emailaddress"},
    {"address", "Address", V::text, false, "billingaddress|addressline|street|address1"},
    {"city", "City", V::text, false, "town|district|place"},
    {"pin_code", "PIN Code", V::text, false, "pin|pincode|postalcode|zip|zipcode|postcode"},
    {"state", "State", V::text, false, "statename|statecode|stateut"},
    {"credit_days", "Credit Days", V::days, false, "creditperiod|creditdays|paymentdays|duedays|terms"},
    {"opening_balance", "Opening Balance", V::money, false, "openingbal|opbal|balance|openingamount|balancedue"},
}};

// Whether `key` is one of the "|"-separated names.
bool among(std::string_view names, std::string_view key) {
    while (!names.empty()) {
        const std::size_t bar = names.find('|');
        if (names.substr(0, bar) == key) return true;
        if (bar == std::string_view::npos) break;
        names.remove_prefix(bar + 1);
    }
    return false;
}

}  // namespace

std::span<const MasterColumn> master_columns(MasterKind kind) {
    if (kind == MasterKind::products) return kProductColumns;
    return kPartyColumns;
}

bool master_kind_of(std::string_view text, MasterKind& kind) {
    if (text == "products") kind = MasterKind::products;
    else if (text == "customers") kind = MasterKind::customers;
    else if (text == "suppliers") kind = MasterKind::suppliers;
    else return false;
    return true;
}

std::string_view master_kind_name(MasterKind kind) {
    switch (kind) {
        case MasterKind::products: return "products";
        case MasterKind::customers: return "customers";
        case MasterKind::suppliers: return "suppliers";
    }
    return "products";
}

std::string heading_key(std::string_view heading) {
    std::string out;
    for (char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) out += static_cast<char>(std::tolower(u));
    }
    return out;
}

const MasterColumn* column_for_heading(MasterKind kind, std::string_view heading) {
    const std::string key = heading_key(heading);
    if (key.empty()) return nullptr;
    for (const MasterColumn& c : master_columns(kind))
        if (heading_key(c.heading) == key || heading_key(c.key) == key) return &c;
    for (const MasterColumn& c : master_columns(kind))
        if (among(c.aliases, key)) return &c;
    return nullptr;
}

const MasterColumn* column_with_key(MasterKind kind, std::string_view key) {
    for (const MasterColumn& c : master_columns(kind))
        if (c.key == key) return &c;
    return nullptr;
}

}  // namespace cq
