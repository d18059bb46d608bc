// The document types: identifiers, names, number series, the stock effect
// of an issued document of the type and the number rules.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

enum class StockMove { none, in, out };

struct DocType {
    std::string_view id;
    std::string_view name;
    // The number prefix before the financial year: "CN-" gives "CN-2026-" for
    // the year starting 1 April 2026. Empty: the company's invoice_prefix.
    std::string_view series;
    StockMove stock;                // the stock effect of an issued document
    std::string_view stock_reason;  // when set, only an issued document with this `reason` moves stock
    std::string_view ledger_name;   // ledger reasons: "<ledger_name> <number>[ <event>]"
    bool supplier_number;           // the number is the supplier's: never refused as a duplicate
    bool gst_number;                // the number goes into GST returns: at most 16 of [A-Za-z0-9/-]
    // A supply made to us: the party is the supplier, whose state against the
    // place of supply decides the tax heads (see is_inter_state in tax.hpp).
    bool inward = false;
    // A note on a bill: the kind of bill it adjusts ("sale_invoice" or
    // "purchase_invoice") and whether it lowers (credit) or raises it.
    std::string_view adjusts_bill = "";
    bool lowers_bill = false;
};

// In the order the front end lists them.
inline constexpr std::array<DocType, 16> kDocTypes{{
    {"sale_invoice", "Sale Invoice", "", StockMove::out, "", "Sale Invoice", false, true},
    {"purchase_invoice", "Purchase Invoice", "BILL-", StockMove::in, "", "Purchase Bill", true, false, true},
    {"quotation", "Quotation", "QT-", StockMove::none, "", "Quotation", false, false},
    {"delivery_challan", "Delivery Challan", "DC-", StockMove::none, "", "Delivery Challan", false, false},
    {"proforma", "Proforma", "PI-", StockMove::none, "", "Proforma", false, false},
    {"purchase_order", "Purchase Order", "PO-", StockMove::none, "", "Purchase Order", false, false, true},
    {"sale_order", "Sale Order", "SO-", StockMove::none, "", "Sale Order", false, false},
    {"job_work", "Job Work", "JW-", StockMove::none, "", "Job Work", false, false},
    {"credit_note", "Credit Note", "CN-", StockMove::in, "Sales Return", "Credit Note", false, true, false,
     "sale_invoice", true},
    {"debit_note", "Debit Note", "DN-", StockMove::none, "", "Debit Note", false, true, false, "sale_invoice", false},
    {"inward_payment", "Inward Payment", "RCP-", StockMove::none, "", "Inward Payment", false, false},
    {"outward_payment", "Outward Payment", "PV-", StockMove::none, "", "Outward Payment", false, false},
    // Notes our suppliers issue to us on their bills, under their own numbers;
    // a credit note for goods sent back takes them out of stock.
    {"supplier_credit_note", "Supplier Credit Note", "SCN-", StockMove::out, "Purchase Return", "Supplier Credit Note",
     true, false, true, "purchase_invoice", true},
    {"supplier_debit_note", "Supplier Debit Note", "SDN-", StockMove::none, "", "Supplier Debit Note", true, false,
     true, "purchase_invoice", false},
    // What the recipient issues on a reverse-charge purchase from an
    // unregistered supplier: the invoice for the supply made to it and the
    // voucher for its payment (made with the purchase, never moving stock).
    {"self_invoice", "Self Invoice", "SI-", StockMove::none, "", "Self Invoice", false, true, true},
    {"rcm_payment_voucher", "RCM Payment Voucher", "RPV-", StockMove::none, "", "RCM Payment Voucher", false, true,
     true},
}};

// The type with exactly this identifier (case-sensitive), or nullptr.
const DocType* find_doc_type(std::string_view id);

// The type's name, or the identifier itself for one outside the table.
std::string doc_type_name(std::string_view doc_type);

// The number prefix for a document of the financial year starting in
// `fy_start_year`: the table's series followed by that year and "-", or, for
// sale_invoice and any identifier outside the table, the company's
// invoice_prefix with every "{FY}" written as "26-27".
std::string prefix_of(std::string_view doc_type, const Profile& company, int fy_start_year);

// The stock movement of an issued document of this type (none for unknown types).
StockMove stock_move_of(std::string_view doc_type);

// Whether documents of this type are supplies made to us (DocType::inward);
// false for unknown types.
bool is_inward_type(std::string_view doc_type);

// Whether documents of this type are filed in GSTR-1 as outward supplies:
// sale invoices and the notes on them.
bool is_outward_gst_type(std::string_view doc_type);

// The note types: the bill type they adjust, or "" for any other type; and
// whether the note lowers the bill's balance (a credit note).
std::string_view bill_type_adjusted(std::string_view doc_type);
bool lowers_bill(std::string_view doc_type);

}  // namespace cq
