#include "api/counter_handlers.hpp"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "api/query_params.hpp"
#include "api/record_ops.hpp"
#include "books/held_bills.hpp"
#include "books/product_codes.hpp"
#include "gst_engine/barcode.hpp"

namespace cq {

namespace {

constexpr std::string_view kHeldBillsPath = "/api/held-bills/";

std::string required_code(const Request& req) {
    std::string code = query_param(req.query, "code").value_or("");
    const auto first = code.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) throw Failure(FailureKind::refused, "code is required");
    code = code.substr(first, code.find_last_not_of(" \t\r\n") - first + 1);
    return code;
}

// A size in millimetres from 5 to 200, with a decimal point allowed.
double millimetres(const Request& req, std::string_view name, double fallback) {
    const auto text = query_param(req.query, name);
    if (!text) return fallback;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || !(value >= 5 && value <= 200))
        throw Failure(FailureKind::refused, std::string(name) + " must be a size from 5 to 200 millimetres");
    return value;
}

}  // namespace

Response handle_product_by_barcode(AppState& state, const Request& req) {
    const std::string code = required_code(req);
    return state.store.read_indexed<ProductCodeIndex>([&](const AppData& d, const ProductCodeIndex& index) {
        const Product* product = product_by_barcode(d, index, code);
        if (product == nullptr) throw Failure(FailureKind::not_found, "No product has the barcode " + code);
        return json_answer(*product);
    });
}

Response handle_barcode_svg(AppState&, const Request& req) {
    const std::string code = required_code(req);
    if (auto problem = barcode_problem(code)) throw Failure(FailureKind::refused, *problem);
    const double width = millimetres(req, "width_mm", 38), height = millimetres(req, "height_mm", 21);
    try {
        return Response::drawn_image("image/svg+xml", barcode_svg(code, width, height));
    } catch (const std::invalid_argument& e) {
        throw Failure(FailureKind::refused, e.what());
    }
}

Response handle_list_held_bills(AppState& state, const Request&) {
    return state.store.read([&](const AppData& d) { return json_answer(held_bills(d)); });
}

Response handle_hold_bill(AppState& state, const Request& req) {
    HoldBillReq body = decode_body<HoldBillReq>(req);
    require_finite(body.document);
    return json_answer(hold_bill(state.store, body.id, std::move(body.document)));
}

Response handle_drop_held_bill(AppState& state, const Request& req) {
    const std::string_view path = req.path;
    if (path.size() <= kHeldBillsPath.size() || !path.starts_with(kHeldBillsPath))
        throw Failure(FailureKind::not_found, "Not Found");
    drop_held_bill(state.store, path.substr(kHeldBillsPath.size()));
    return Response::success();
}

}  // namespace cq
