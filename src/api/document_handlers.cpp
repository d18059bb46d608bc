#include "api/document_handlers.hpp"

#include <string>

#include "api/document_query_params.hpp"
#include "api/query_params.hpp"
#include "books/books_index.hpp"
#include "books/document_save.hpp"
#include "gst_engine/address.hpp"
#include "books/eway_bill_save.hpp"
#include "gst_engine/bill_payments.hpp"
#include "gst_engine/financial_year.hpp"
#include "gst_engine/numbering.hpp"
#include "gst_engine/tax.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/document_index.hpp"
#include "store/document_query.hpp"
#include "store/json_write.hpp"
#include "store/money_bounds.hpp"

#include <nlohmann/json.hpp>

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

// One page of the active company's documents (see document_query.hpp).
Response list_page(AppState& state, const Request& req) {
    DocumentQuery query = document_query_of(req, "newest");
    const bool eway_wanted = eway_due_param(req), einvoice_wanted = einvoice_due_param(req);
    const std::string today = local_date_now();
    std::string body = state.store.read_indexed<DocumentIndex, BooksIndex>(
        [&](const AppData& d, const DocumentIndex& index, const BooksIndex& books) {
            keep_due(query, d, eway_wanted, einvoice_wanted);  // the "due" filters

            return document_page_json(run_document_query(index, query), [&](const DocumentSummary& s) {
                std::string members = books.balance_members(s.id, today);
                if (const Document* doc = stored_document(d, books, s.id)) {
                    if (!members.empty()) members += ',';
                    members += eway_register_members(*doc, d);
                }
                return members;
            });
        });
    return Response::json(std::move(body));
}

// How a bill was paid at the counter, as the JSON members
// "paid_by":"Cash + UPI","change_due":12.5 (no braces); empty for a bill
// without payments of its own.
std::string payment_members(const Document& doc) {
    if (doc.payments.empty()) return {};
    std::string out = "\"paid_by\":";
    write_json_string(out, payment_modes_text(doc));
    out += ",\"change_due\":" + nlohmann::json(to_rupees(change_due(doc))).dump();
    return out;
}

void append_json_field(std::string& out, std::string_view key, std::string_view value) {
    out += out.empty() ? '{' : ',';
    write_json_string(out, key);
    out += ':';
    write_json_string(out, value);
}

// What the page shows and prints a document by, as the server decides it:
// its tax heads (tax_heads_name, against the company that issued it), what
// it is as a paper (bill_kind), its kind of zero-rated or deemed supply
// (supply_class), what each line supplies (supply_kind_of) and whether it
// names the recipient's address (names_recipient_address), and for a
// stored bill whether its heads disagree with the rule (stored_heads_disagree),
// as the members "tax_heads":..,"bill_kind":..,"supply_class":..,
// "line_kinds":[..],"names_recipient_address":..,"stored_heads_disagree":..
// (no braces).
std::string shown_as_members(const Document& doc, const AppData& d) {
    const Profile& company = company_profile(d, company_of(doc, d));
    std::string out = "\"tax_heads\":";
    write_json_string(out, tax_heads_name(doc, company));
    out += ",\"bill_kind\":";
    write_json_string(out, bill_kind(doc));
    out += ",\"supply_class\":";
    write_json_string(out, supply_class(doc));
    out += ",\"line_kinds\":[";
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        if (i > 0) out += ',';
        write_json_string(out, supply_kind_of(doc.items[i]));
    }
    out += "],\"names_recipient_address\":";
    out += names_recipient_address(doc) ? "true" : "false";
    out += ",\"stored_heads_disagree\":";
    out += stored_heads_disagree(doc, company) ? "true" : "false";
    return out;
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
    std::optional<std::string> body = state.store.read_indexed<BooksIndex>(
        [&](const AppData& d, const BooksIndex& books) -> std::optional<std::string> {
            const Document* doc = stored_document(d, books, id);
            if (doc == nullptr) return std::nullopt;
            std::string text = to_json(*doc);
            append_members(text, books.balance_members(doc->id, today));
            append_members(text, shown_as_members(*doc, d));
            append_members(text, payment_members(*doc));
            return text;
        });
    if (!body) throw Failure(FailureKind::not_found, "Document not found");
    return Response::json(std::move(*body));
}

Response handle_save_document(AppState& state, const Request& req) {
    const std::string today = local_date_now();
    const Document doc = save_document(state.store, decode_body<Document>(req), today);
    std::string body = to_json(doc);
    append_members(body, state.store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        std::string members = shown_as_members(doc, d);
        append_members(body, books.balance_members(doc.id, today));
        return members;
    }));
    append_members(body, payment_members(doc));
    return Response::json(std::move(body));
}

Response handle_delete_document(AppState& state, const Request& req) {
    delete_document(state.store, id_from_path(req));
    return Response::success();
}

Response handle_calculate(AppState& state, const Request& req) {
    const Document doc = compute_document(state.store, decode_body<Document>(req));
    std::string body = to_json(doc);
    append_members(body, state.store.read([&](const AppData& d) { return shown_as_members(doc, d); }));
    append_members(body, payment_members(doc));
    return Response::json(std::move(body));
}

Response handle_next_invoice_number(AppState& state, const Request& req) {
    const std::string_view type = query_type(req.query).value_or("");
    const int fy = financial_year_of(query_value(req.query, "date").value_or(""), local_date_now());
    const std::string number =
        state.store.read_indexed<DocumentIndex>([&](const AppData& d, const DocumentIndex& index) {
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
    append_json_field(body, "return_month", return_month_of(today));
    body += '}';
    return Response::json(std::move(body));
}

}  // namespace cq
