#include "api/document_handlers.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/query_params.hpp"
#include "api/record_ops.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/numbering.hpp"
#include "gst_engine/tax.hpp"
#include "store/clock.hpp"
#include "store/document_query.hpp"

namespace cq {
namespace {

constexpr std::string_view kDocumentPath = "/api/documents/";
// A typical document's compact JSON is 1 to 3 KB; reserving avoids most of the
// copying while a long list is written.
constexpr std::size_t kDocumentSizeGuess = 2048;

std::string_view id_from_path(const Request& req) {
    std::string_view path = req.path;
    return path.starts_with(kDocumentPath) ? path.substr(kDocumentPath.size()) : std::string_view{};
}

Profile active_profile(const AppState& state) {
    return state.store.read([](const AppData& d) { return d.profile; });
}

// Runs the tax computation and refuses a document whose amounts overflowed.
void compute_or_refuse(Document& doc, const Profile& profile) {
    calculate(doc, profile);
    if (!all_finite(doc))
        throw HttpError(400, "amount out of range: a quantity or price is too large to compute");
}

bool same_ascii_letters_folded(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

struct LineMove {
    std::size_t product;  // index into products
    double change;        // signed quantity
};

// The stock movements of a new issued invoice, one per line that names a goods
// product (first name match, letters A-Z compared without case). Refuses,
// before anything changes, when a movement would take a stock out of range.
std::vector<LineMove> plan_stock_moves(const Document& doc, StockMove move, const AppData& data) {
    std::vector<LineMove> plan;
    std::vector<std::pair<std::size_t, double>> running;  // product, stock so far
    for (const DocumentItem& line : doc.items) {
        auto product = std::find_if(data.products.begin(), data.products.end(), [&](const Product& p) {
            return same_ascii_letters_folded(p.name, line.description);
        });
        if (product == data.products.end() || product->item_type == "service") continue;
        const std::size_t index = static_cast<std::size_t>(product - data.products.begin());
        const double change = move == StockMove::in ? line.qty : -line.qty;
        auto seen = std::find_if(running.begin(), running.end(), [&](const auto& r) { return r.first == index; });
        if (seen == running.end()) seen = running.insert(running.end(), {index, product->current_stock});
        seen->second += change;
        if (!std::isfinite(seen->second))
            throw HttpError(400, "quantity out of range: the stock of " + product->name + " would overflow");
        plan.push_back({index, change});
    }
    return plan;
}

// Applies planned movements and records them at the front of the ledger, newest first.
void apply_stock_moves(const std::vector<LineMove>& plan, const Document& doc, AppData& data) {
    if (plan.empty()) return;
    const std::string reason = std::string(find_doc_type(doc.doc_type)->ledger_reason) + doc.invoice_number;
    const std::string date = local_minute_now();
    std::vector<StockAdjustment> added;
    for (const LineMove& m : plan) {
        Product& product = data.products[m.product];
        product.current_stock += m.change;
        added.push_back(StockAdjustment{new_id("adj-"), product.id, product.name, m.change, reason, date,
                                        product.current_stock});
    }
    data.stock_adjustments.insert(data.stock_adjustments.begin(),
                                  std::make_move_iterator(added.rbegin()),
                                  std::make_move_iterator(added.rend()));
}

// The save's changes under the write lock: owner, number, stock, insertion.
// Every refusal comes before the first change.
void store_document(AppData& data, Document& doc, bool is_new) {
    const StockMove move = stock_move_of(doc.doc_type);
    const bool moves_stock = is_new && doc.status == "Issued" && move != StockMove::none;
    const std::vector<LineMove> plan = moves_stock ? plan_stock_moves(doc, move, data) : std::vector<LineMove>{};

    fill_owner(doc, data);
    if (assign_number(doc, data, is_new) == NumberOutcome::exhausted)
        throw HttpError(400, "document numbering is exhausted: next_invoice_num is at its maximum");
    apply_stock_moves(plan, doc, data);
    replace_or_append(data.documents, doc);
}

constexpr std::size_t kMaxPageSize = 1000;

// A whole number from 0 to `max` written in decimal digits only.
std::size_t whole_number_param(const Request& req, std::string_view name, std::size_t fallback, std::size_t max) {
    const std::optional<std::string> text = query_param(req.query, name);
    if (!text) return fallback;
    std::size_t value = 0;
    bool valid = !text->empty() && text->size() <= 9;
    for (char c : *text) {
        valid = valid && c >= '0' && c <= '9';
        if (valid) value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!valid || value > max)
        throw HttpError(400, std::string(name) + " must be a whole number from 0 to " + std::to_string(max));
    return value;
}

std::string date_param(const Request& req, std::string_view name) {
    std::string date = query_param(req.query, name).value_or("");
    if (!date.empty() && date_key(date) == 0)
        throw HttpError(400, std::string(name) + " must be a date written YYYY-MM-DD");
    return date;
}

DocumentQuery page_query(const Request& req) {
    DocumentQuery q;
    q.limit = whole_number_param(req, "limit", 0, kMaxPageSize);
    q.offset = whole_number_param(req, "offset", 0, 999'999'999);
    q.text = query_param(req.query, "q").value_or("");
    q.type = query_param(req.query, "type").value_or("");
    q.status = query_param(req.query, "status").value_or("");
    q.from = date_param(req, "from");
    q.to = date_param(req, "to");
    const std::string sort = query_param(req.query, "sort").value_or("newest");
    if (sort != "newest" && sort != "oldest") throw HttpError(400, "sort must be newest or oldest");
    q.newest_first = sort == "newest";
    return q;
}

// One page of the active company's documents (see document_query.hpp).
Response list_page(AppState& state, const Request& req) {
    const DocumentQuery query = page_query(req);
    std::string body = state.store.read_indexed(
        [&](const AppData&, const DocumentIndex& index) { return document_page_json(run_document_query(index, query)); });
    return Response::json(std::move(body));
}

}  // namespace

std::optional<std::string_view> query_type(std::string_view query) {
    constexpr std::string_view key = "type=";
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (part.starts_with(key)) return part.substr(key.size());
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

Response handle_list_documents(AppState& state, const Request& req) {
    if (query_param(req.query, "limit")) return list_page(state, req);
    const std::string_view type = query_type(req.query).value_or("");
    std::string body = state.store.read([&](const AppData& d) {
        std::string out;
        out.reserve(d.documents.size() * kDocumentSizeGuess);
        out += '[';
        for (const Document& doc : d.documents) {
            if (!type.empty() && doc.doc_type != type) continue;
            if (out.size() > 1) out += ',';
            write_json(out, doc);
        }
        out += ']';
        return out;
    });
    return Response::json(std::move(body));
}

Response handle_get_document(AppState& state, const Request& req) {
    const std::string_view id = id_from_path(req);
    std::optional<std::string> body = state.store.read([&](const AppData& d) -> std::optional<std::string> {
        for (const Document& doc : d.documents)
            if (doc.id == id) return to_json(doc);
        return std::nullopt;
    });
    if (!body) throw HttpError(404, "Document not found");
    return Response::json(std::move(*body));
}

Response handle_save_document(AppState& state, const Request& req) {
    Document doc = decode_body<Document>(req);
    const std::string now = rfc3339_utc_now();
    const bool is_new = doc.id.empty();
    if (is_new) {
        doc.id = new_id("doc-");
        doc.created_at = now;
    }
    doc.updated_at = now;
    doc.synced = false;
    compute_or_refuse(doc, active_profile(state));

    state.store.write([&](AppData& d) { store_document(d, doc, is_new); });
    (void)state.store.save();  // a failure is kept in the save status and told by the header
    return Response::json(to_json(doc));
}

Response handle_delete_document(AppState& state, const Request& req) {
    const std::string_view id = id_from_path(req);
    state.store.write([&](AppData& d) {
        std::erase_if(d.documents, [&](const Document& doc) { return doc.id == id; });
    });
    (void)state.store.save();
    return Response::success();
}

Response handle_calculate(AppState& state, const Request& req) {
    Document doc = decode_body<Document>(req);
    compute_or_refuse(doc, active_profile(state));
    return Response::json(to_json(doc));
}

Response handle_next_invoice_number(AppState& state, const Request& req) {
    const std::string_view type = query_type(req.query).value_or("");
    const std::string number =
        state.store.read([&](const AppData& d) { return preview_number(type, d); });
    std::string body = "{\"next_invoice_number\":";
    write_json_string(body, number);
    body += '}';
    return Response::json(std::move(body));
}

}  // namespace cq
