// Line values no document can hold: the first one found, as a message naming
// the line and the field ("Line 2: qty must not be negative").
#pragma once

#include <optional>
#include <string>

#include "store/records.hpp"

namespace cq {

std::optional<std::string> line_problem(const Document& doc);

// The first tax field of the document no computation can take, as a
// message naming it: a `tax_type_override` other than "", "intra" and
// "inter", or one on a document that is not a supply made to us; a
// `customer_kind` other than "", "sez" and "deemed_export", or one on a
// supply made to us; "WOPAY" on a deemed export (which bears its tax);
// billed figures on a document that is not a supply made to us, or negative
// ones.
std::optional<std::string> tax_field_problem(const Document& doc);

// On a computed document that keeps the supplier's figures
// (keeps_billed_tax): the first head whose billed figure is not zero where
// the computed one is, or is more than kBilledTaxTolerance from it
// ("billed CGST 2351.00 differs from the computed 2349.43 by more than
// 1.00"). nullopt for any other document.
std::optional<std::string> billed_tax_problem(const Document& doc);

// A party's `buyer_kind` other than "", "sez" and "deemed_export", or a
// `pin_code` that is not one (gst_engine/address.hpp).
std::optional<std::string> party_problem(const Party& party);

// A product's price, purchase_price or cess below 0 ("price must not be
// negative"), or a rate out of range.
std::optional<std::string> product_problem(const Product& product);

}  // namespace cq
