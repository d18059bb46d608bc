// The shop counter: a product found by its barcode, the barcode drawn for a
// label, and the bills on hold.
#pragma once

#include <string>

#include "api/app_state.hpp"
#include "api/http_types.hpp"
#include "store/records.hpp"

namespace cq {

// The body of POST "/api/held-bills": the form's document, and the id of the
// held bill it was brought back from ("" for a new one).
struct HoldBillReq {
    std::string id;
    Document document;

    static const auto& fields() {
        using R = HoldBillReq;
        static const auto f = std::make_tuple(opt("id", &R::id), req("document", &R::document));
        return f;
    }
};

// GET "/api/products/by-barcode?code=<code>": the product carrying the code
// (as scanned: a UPC-A also finds its EAN-13 with a leading 0); 404 "No
// product has the barcode <code>".
Response handle_product_by_barcode(AppState& state, const Request& req);

// GET "/api/barcode.svg?code=<code>&width_mm=<w>&height_mm=<h>": the code
// drawn by libzint for a label, at most 200 mm each way (default 38 × 21 mm).
// A code that is no valid barcode is refused as a save would refuse it.
Response handle_barcode_svg(AppState& state, const Request& req);

// GET "/api/held-bills": the active company's bills on hold, oldest first.
// POST "/api/held-bills" (HoldBillReq): puts a bill on hold, answers it.
// DELETE "/api/held-bills/<id>": removes a held bill.
Response handle_list_held_bills(AppState& state, const Request& req);
Response handle_hold_bill(AppState& state, const Request& req);
Response handle_drop_held_bill(AppState& state, const Request& req);

}  // namespace cq
