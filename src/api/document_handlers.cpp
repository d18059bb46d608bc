#include "api/document_handlers.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/document_query_params.hpp"
#include "api/query_params.hpp"
#include "api/record_ops.hpp"
#include "books/balances.hpp"
#include "books/books_index.hpp"
#include "books/document_rules.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/amount_limits.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/financial_year.hpp"
#include "gst_engine/numbering.hpp"
#include "gst_engine/stock_effect.hpp"
#include "gst_engine/tax.hpp"
#include "store/clock.hpp"
#include "store/document_query.hpp"
#include "store/company_scope.hpp"
#include "store/reserved_ids.hpp"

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

// The stored document with this id, found through the books index (which
// the store keeps in line with the documents), or nullptr.
const Document* find_document(const AppData& data, const BooksIndex& books, std::string_view id) {
    const std::optional<std::size_t> at = books.position_of(id);
    if (!at || *at >= data.documents.size() || data.documents[*at].id != id) return nullptr;
    return &data.documents[*at];
}

// Sets the document's company (the stored version's, or the active company
// for a document not stored yet) and answers that company's record.
Profile claim_company(AppState& state, Document& doc) {
    return state.store.read_books([&](const AppData& d, const DocumentIndex&, const BooksIndex& books) {
        const Document* stored = doc.id.empty() ? nullptr : find_document(d, books, doc.id);
        doc.company_id = std::string(stored ? company_of(*stored, d) : active_company(d));
        return company_profile(d, doc.company_id);
    });
}

// Refuses line values no document can hold and amounts beyond any bill, then
// runs the tax computation and refuses a document whose amounts grew beyond it.
void compute_or_refuse(Document& doc, const Profile& company) {
    if (auto problem = line_problem(doc)) throw HttpError(400, *problem);
    if (auto problem = input_amount_problem(doc)) throw HttpError(400, *problem);
    calculate(doc, company);
    if (auto problem = computed_amount_problem(doc)) throw HttpError(400, *problem);
    if (!all_finite(doc))
        throw HttpError(400, "amount out of range: a quantity or price is too large to compute");
}

// A number the document brings itself (not the one it was stored with) must
// be free in its series and, for the types that go into GST returns, of the
// returns' form.
void check_number(const Document& doc, const Document* stored, const AppData& data, const DocumentIndex* index) {
    if (doc.invoice_number.empty() || (stored && stored->invoice_number == doc.invoice_number)) return;
    const DocType* type = find_doc_type(doc.doc_type);
    if (type && type->gst_number && !valid_gst_number(doc.invoice_number))
        throw HttpError(400, "Number " + doc.invoice_number + " is not valid: use at most " +
                                 std::to_string(kGstNumberMax) + " characters of A-Z, a-z, 0-9, / and -");
    if (type && type->supplier_number) return;
    if (number_holder(doc, data, index) != nullptr)
        throw HttpError(409, "Number " + doc.invoice_number + " is already used by another " +
                                 doc_type_name(doc.doc_type));
}

// Refuses, before anything changes, a movement that would take a stock out of range.
void check_stock_change(const std::vector<ProductQty>& change, std::string_view company, const AppData& data) {
    if (auto problem = stock_change_problem(change, company, data)) throw HttpError(400, *problem);
}

// The save's changes under the write lock: owner, number, stock, insertion.
// Every refusal comes before the first change.
void store_document(DocumentWrite& write, Document& doc, bool is_new, std::string_view today) {
    const AppData& data = write.data();
    const Document* stored = is_new ? nullptr : write.find(doc.id);
    if (auto problem = document_input_problem(doc, stored)) throw HttpError(400, *problem);
    if (stored && reverts_to_draft(*stored, doc)) throw HttpError(409, std::string(kCancelInstead));
    check_number(doc, stored, data, write.index());
    // What the document moved stays with it: a change reverses exactly that.
    std::vector<ProductQty> moves = moves_after_save(stored, doc, data.products);
    const std::vector<ProductQty> change =
        moves_change(stored ? stored->stock_moves : std::vector<ProductQty>{}, moves);
    const std::string company(company_of(doc, data));
    check_stock_change(change, company, data);
    const StockEvent event = save_event(stored, doc);
    const BooksIndex* books = write.books();
    if (auto problem = books ? settlement_problem(doc, data, *books) : settlement_problem(doc, data))
        throw HttpError(400, *problem);

    fill_owner(doc, data);
    // Whether the cloud holds it is the sync's to know, never the page's.
    doc.cloud_inserted = stored != nullptr && stored->cloud_inserted;
    const Series series = series_of(doc, data, today);
    const DocumentIndex* index = write.index();
    switch (assign_number(doc, series, data, write.part(&AppData::number_series), is_new, index)) {
        case NumberOutcome::exhausted:
            throw HttpError(400, "document numbering is exhausted: the series' counter is at its maximum");
        case NumberOutcome::too_long: throw HttpError(400, too_long_message(series, data));
        default: break;
    }
    doc.stock_moves = std::move(moves);
    const std::string active(active_company(data));
    write.add_to_ledger(move_products(change, company, ledger_reason(doc, event), local_minute_now(),
                                      write.part(&AppData::products), active));
    write.put(doc);
}

// One page of the active company's documents (see document_query.hpp).
Response list_page(AppState& state, const Request& req) {
    const DocumentQuery query = document_query_of(req, "newest");
    const std::string today = local_date_now();
    std::string body = state.store.read_books([&](const AppData&, const DocumentIndex& index, const BooksIndex& books) {
        return document_page_json(run_document_query(index, query), [&](const DocumentSummary& s) {
            return books.balance_members(s.id, today);
        });
    });
    return Response::json(std::move(body));
}

void refuse_reserved_id(const Document& doc) {
    if (is_reserved(kReservedDocumentIds, doc.id))
        throw HttpError(400, "id " + doc.id + " is reserved for sample data: save the document without an id");
}

void append_json_field(std::string& out, std::string_view key, std::string_view value) {
    out += out.empty() ? '{' : ',';
    write_json_string(out, key);
    out += ':';
    write_json_string(out, value);
}

}  // namespace

std::optional<std::string_view> query_value(std::string_view query, std::string_view name) {
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=')
            return part.substr(name.size() + 1);
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

std::optional<std::string_view> query_type(std::string_view query) { return query_value(query, "type"); }

Response handle_list_documents(AppState& state, const Request& req) {
    if (query_param(req.query, "limit")) return list_page(state, req);
    const std::string_view type = query_type(req.query).value_or("");
    std::string body = state.store.read([&](const AppData& d) {
        std::string out;
        out.reserve(d.documents.size() * kDocumentSizeGuess);
        out += '[';
        for (const Document& doc : d.documents) {
            if (!type.empty() && doc.doc_type != type) continue;
            if (!of_active_company(doc, d)) continue;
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
    const std::string today = local_date_now();
    std::optional<std::string> body = state.store.read_books(
        [&](const AppData& d, const DocumentIndex&, const BooksIndex& books) -> std::optional<std::string> {
            const Document* doc = find_document(d, books, id);
            if (doc == nullptr) return std::nullopt;
            std::string text = to_json(*doc);
            append_members(text, books.balance_members(doc->id, today));
            return text;
        });
    if (!body) throw HttpError(404, "Document not found");
    return Response::json(std::move(*body));
}

Response handle_save_document(AppState& state, const Request& req) {
    Document doc = decode_body<Document>(req);
    refuse_reserved_id(doc);
    const std::string now = rfc3339_utc_now();
    const bool is_new = doc.id.empty();
    if (is_new) {
        doc.id = new_id("doc-");
        doc.created_at = now;
    }
    doc.updated_at = now;
    doc.synced = false;
    compute_or_refuse(doc, claim_company(state, doc));

    const std::string today = local_date_now();
    state.store.write_tracked([&](DocumentWrite& write) { store_document(write, doc, is_new, today); });
    (void)state.store.save();  // a failure is kept in the save status and told by the header
    std::string body = to_json(doc);
    append_members(body, state.store.read_books([&](const AppData&, const DocumentIndex&, const BooksIndex& books) {
        return books.balance_members(doc.id, today);
    }));
    return Response::json(std::move(body));
}

// Deleting reverses what the document moved, as cancelling does. An issued
// tax document is cancelled, never deleted.
Response handle_delete_document(AppState& state, const Request& req) {
    const std::string_view id = id_from_path(req);
    // An id that names nothing is a success that changes nothing: nothing is saved.
    const bool deleted = state.store.write_tracked([&](DocumentWrite& write) {
        const AppData& d = write.data();
        const Document* doc = write.find(id);
        if (doc == nullptr) return false;
        if (is_issued_tax_document(*doc)) throw HttpError(409, std::string(kCancelInstead));
        const std::vector<ProductQty> change = moves_change(doc->stock_moves, {});
        const std::string company(company_of(*doc, d));
        check_stock_change(change, company, d);
        const std::string reason = ledger_reason(*doc, StockEvent::deleted);
        const std::string active(active_company(d));
        write.add_to_ledger(
            move_products(change, company, reason, local_minute_now(), write.part(&AppData::products), active));
        write.drop(id);
        return true;
    });
    if (deleted) (void)state.store.save();
    return Response::success();
}

Response handle_calculate(AppState& state, const Request& req) {
    Document doc = decode_body<Document>(req);
    const std::string sent_company = doc.company_id;
    compute_or_refuse(doc, claim_company(state, doc));
    doc.company_id = sent_company;  // nothing but the computed values changes
    return Response::json(to_json(doc));
}

Response handle_next_invoice_number(AppState& state, const Request& req) {
    const std::string_view type = query_type(req.query).value_or("");
    const int fy = financial_year_of(query_value(req.query, "date").value_or(""), local_date_now());
    const std::string number = state.store.read_indexed([&](const AppData& d, const DocumentIndex& index) {
        return preview_number(Series{type, d.profile, fy}, d, &index);
    });
    std::string body = "{\"next_invoice_number\":";
    write_json_string(body, number);
    body += '}';
    return Response::json(std::move(body));
}

Response handle_financial_year(AppState&, const Request&) {
    const std::string today = local_date_now();
    const int year = financial_year_of(today, today);
    std::string body;
    append_json_field(body, "financial_year", financial_year_label(year));
    append_json_field(body, "today", today);
    append_json_field(body, "starts", std::to_string(year) + "-04-01");
    append_json_field(body, "ends", std::to_string(year + 1) + "-03-31");
    body += '}';
    return Response::json(std::move(body));
}

}  // namespace cq
