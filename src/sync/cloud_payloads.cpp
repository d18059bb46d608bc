#include "sync/cloud_payloads.hpp"

#include <algorithm>
#include <cmath>

#include "gst_engine/bill_payments.hpp"
#include "store/money_bounds.hpp"

namespace cq::cloud {

// The object type keeps insertion order, so the keys are written as action, table, data. The data
// is taken by value so that a caller can move a large mapping in without a copy.
Json push_message(std::string_view table, Json data, std::string_view action) {
    Json msg;
    msg["action"] = std::string(action);
    msg["table"] = std::string(table);
    msg["data"] = std::move(data);
    return msg;
}

Json party_data(const Party& p, const std::string& user_id) {
    return Json{{"id", p.id},
                {"user_id", user_id},
                {"name", p.name},
                {"email", p.email},
                {"phone", p.phone},
                {"gstin", p.gstin},
                {"pan", p.pan},
                {"address", p.address},
                {"state", p.state_name},
                {"state_code", p.state_code},
                {"credit_days", std::llround(std::max(0.0, p.credit_days))}};
}

// Several values go out under two keys, such as uom as both "unit" and "uom", or price as
// "unit_price" and "selling_price". A change to one of a pair must be made to the other as well.
Json product_data(const Product& p, const std::string& user_id) {
    return Json{{"id", p.id},
                {"name", p.name},
                {"sku", p.sku},
                {"description", p.description},
                {"purchase_price", p.purchase_price},
                {"current_stock", p.current_stock},
                {"low_stock_threshold", p.low_stock_threshold},
                {"item_type", p.item_type},
                {"tax_rate", p.tax_rate},
                {"user_id", user_id},
                {"hsn_code", p.hsn_sac},
                {"hsn_sac", p.hsn_sac},
                {"unit", p.uom},
                {"uom", p.uom},
                {"unit_price", p.price},
                {"selling_price", p.price},
                {"gst_rate", p.tax_rate}};
}

Json invoice_data(const Document& d, const std::string& user_id) {
    Json customer_id = nullptr;
    if (d.customer_id && !d.customer_id->empty()) customer_id = *d.customer_id;
    return Json{{"id", d.id},
                {"invoice_number", d.invoice_number},
                {"due_date", d.due_date},
                {"customer_name", d.customer_name},
                {"customer_gstin", d.customer_gstin},
                {"customer_address", d.customer_address},
                {"customer_phone", d.customer_phone},
                {"customer_state", d.customer_state},
                {"customer_state_code", d.customer_state_code},
                {"place_of_supply", d.place_of_supply},
                {"reverse_charge", d.reverse_charge},
                {"status", d.status},
                {"payment_type", d.payment_type},
                // What was paid on the bill itself, whichever way it was kept.
                {"payment_received", to_rupees(paid_on_bill(d))},
                {"terms_conditions", d.terms_conditions},
                {"notes", d.notes},
                {"total_taxable", d.total_taxable},
                {"total_tax", d.total_tax},
                {"round_off", d.round_off},
                {"grand_total", d.grand_total},
                {"amount_in_words", d.amount_in_words},
                {"created_at", d.created_at},
                {"updated_at", d.updated_at},
                {"user_id", user_id},
                {"type", d.doc_type},
                {"invoice_date", d.date},
                {"customer_id", customer_id},
                {"cgst_amount", d.total_cgst},
                {"sgst_amount", d.total_sgst},
                {"igst_amount", d.total_igst}};
}

namespace {

Json item_data(const DocumentItem& it, const std::string& id, const std::string& invoice_id) {
    // One discount field is split over two keys by its type: 10 with "percentage" gives 10 and 0,
    // with "flat" 0 and 10. Any other type sends 0 for both.
    const double percentage = it.discount_type == "percentage" ? it.discount : 0.0;
    const double flat = it.discount_type == "flat" ? it.discount : 0.0;
    return Json{{"id", id},
                {"invoice_id", invoice_id},
                {"item_name", it.description},
                {"description", it.description},
                {"hsn_code", it.hsn_sac},
                {"hsn_sac", it.hsn_sac},
                {"quantity", it.qty},
                {"unit", it.uom},
                {"uom", it.uom},
                {"unit_price", it.price},
                {"rate", it.price},
                {"discount_percentage", percentage},
                {"discount_amount", flat},
                {"taxable_amount", it.taxable_value},
                {"taxable_value", it.taxable_value},
                {"gst_rate", it.tax_rate},
                {"tax_rate", it.tax_rate},
                {"cgst_rate", it.cgst_rate},
                {"cgst_amount", it.cgst_amount},
                {"sgst_rate", it.sgst_rate},
                {"sgst_amount", it.sgst_amount},
                {"igst_rate", it.igst_rate},
                {"igst_amount", it.igst_amount},
                {"total_amount", it.total},
                {"total", it.total}};
}

}  // namespace

Json invoice_items_data(const Document& doc) {
    Json lines = Json::array();
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const DocumentItem& it = doc.items[i];
        // The made-up id depends only on the document id and the position, so sending the same
        // lines again names the same rows: the first line of document "d1" is "d1_item_1".
        const std::string id = it.id.empty() ? doc.id + "_item_" + std::to_string(i + 1) : it.id;
        lines.push_back(item_data(it, id, doc.id));
    }
    return lines;
}

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace cq::cloud
