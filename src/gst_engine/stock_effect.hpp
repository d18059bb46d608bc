// The stock a document holds moved: what its lines take out of or bring into
// each product while it stands. Saving, issuing, cancelling or deleting a
// document moves stock by the difference between its new effect and the
// effect it had. Pure: no locks, no state.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/records.hpp"

namespace cq {

struct StockDelta {
    std::size_t product;  // index into the product list the effect was computed on
    double qty;           // signed quantity
    bool operator==(const StockDelta&) const = default;
};

// One entry per product, in the order the document first names them.
using StockEffect = std::vector<StockDelta>;

// The product a line moves: the first product, in list order, whose name
// equals the line's description with letters A-Z compared without case (other
// bytes exactly). None when there is no such product or when it is a service.
const Product* product_of_line(const DocumentItem& line, const std::vector<Product>& products);

// The stock effect of a document as it stands: an issued sale_invoice takes
// each goods line's qty out; an issued purchase_invoice, and an issued
// credit_note whose reason is "Sales Return", bring it in. Every other type
// and status has none. Lines of the same product are added together.
StockEffect stock_effect(const Document& doc, const std::vector<Product>& products);

// What moves when a document's effect changes from `before` to `after`:
// per product the difference, products without change left out.
StockEffect effect_change(const StockEffect& before, const StockEffect& after);

// Why a document's stock moved, for its ledger entries.
enum class StockEvent { created, edited, issued, cancelled, reissued, deleted };

// The event of a save: `created` without a stored version, otherwise the
// status change (to "Cancelled", to "Issued" from "Cancelled" or from any
// other status) or else `edited`.
StockEvent save_event(const Document* stored, const Document& saved);

// The ledger reason: "Sale Invoice INV-0003" for a new sale invoice,
// "Credit Note CN-2026-0009 sales return" for a new sales-return credit note,
// "Sale Invoice INV-0003 edited" / "... issued" / "... cancelled" /
// "... reissued" / "... deleted" for the later events.
std::string ledger_reason(const Document& doc, StockEvent event);

}  // namespace cq
