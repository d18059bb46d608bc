// The JSON the cloud service receives: one push message per record, and the
// record mappings to the cloud tables ("customers", "suppliers", "products",
// "invoices", "invoice_items"). Pure functions, no I/O.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store/records.hpp"

namespace cq::cloud {

using Json = nlohmann::ordered_json;

// {"action":<action>,"table":<table>,"data":<data>}; the action is "insert"
// for a record the cloud does not hold yet, "update" for one it holds.
Json push_message(std::string_view table, Json data, std::string_view action = "insert");

// Customers and suppliers map alike; `user_id` is the account identifier.
// Their days of credit go as whole days.
Json party_data(const Party& party, const std::string& user_id);
Json product_data(const Product& product, const std::string& user_id);
Json invoice_data(const Document& doc, const std::string& user_id);
// One object per line, in line order; a line without an id gets
// "<document id>_item_<position from 1>".
Json invoice_items_data(const Document& doc);

// Compact text; invalid UTF-8 is replaced rather than refused, and a number
// that is not finite is written as null.
std::string dump(const Json& j);

}  // namespace cq::cloud
