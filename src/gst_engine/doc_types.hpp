// The twelve document types: identifiers, names, number prefixes and the
// stock movement a new issued document of the type causes.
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
    std::string_view prefix;        // empty: the company's invoice_prefix
    StockMove stock;
    std::string_view ledger_reason;  // followed by the document number
};

// In the order the front end lists them.
inline constexpr std::array<DocType, 12> kDocTypes{{
    {"sale_invoice", "Sale Invoice", "", StockMove::out, "Sale Invoice "},
    {"purchase_invoice", "Purchase Invoice", "BILL-2026-", StockMove::in, "Purchase Bill "},
    {"quotation", "Quotation", "QT-2026-", StockMove::none, ""},
    {"delivery_challan", "Delivery Challan", "DC-2026-", StockMove::none, ""},
    {"proforma", "Proforma", "PI-2026-", StockMove::none, ""},
    {"purchase_order", "Purchase Order", "PO-2026-", StockMove::none, ""},
    {"sale_order", "Sale Order", "SO-2026-", StockMove::none, ""},
    {"job_work", "Job Work", "JW-2026-", StockMove::none, ""},
    {"credit_note", "Credit Note", "CN-2026-", StockMove::none, ""},
    {"debit_note", "Debit Note", "DN-2026-", StockMove::none, ""},
    {"inward_payment", "Inward Payment", "RCP-2026-", StockMove::none, ""},
    {"outward_payment", "Outward Payment", "PV-2026-", StockMove::none, ""},
}};

// The type with exactly this identifier (case-sensitive), or nullptr.
const DocType* find_doc_type(std::string_view id);

// The number prefix: the table's, or the company's invoice_prefix for
// sale_invoice and for any identifier outside the table.
std::string prefix_of(std::string_view doc_type, const Profile& company);

// The stock movement of a new issued document of this type (none for unknown types).
StockMove stock_move_of(std::string_view doc_type);

}  // namespace cq
