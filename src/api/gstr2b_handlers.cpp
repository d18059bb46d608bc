#include "api/gstr2b_handlers.hpp"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "api/query_params.hpp"
#include "books/gstr2b.hpp"
#include "reports/gstr3b.hpp"
#include "reports/spreadsheet.hpp"
#include "store/calendar_date.hpp"
#include "store/money_bounds.hpp"

namespace cq {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

std::string period_of(std::string_view text) {
    const std::string p(text);
    if (p.size() != 7 || !is_calendar_date(p + "-01")) refuse("period must be a month: YYYY-MM");
    return p;
}

std::string period_param(const Request& req) { return period_of(query_param(req.query, "period").value_or("")); }

// The last day of the month.
std::string month_end(const std::string& period) {
    for (const char* day : {"31", "30", "29", "28"})
        if (is_calendar_date(period + "-" + day)) return period + "-" + day;
    return period + "-28";
}

Json body_of(const Request& req) {
    if (!valid_utf8(req.body)) refuse("stream did not contain valid UTF-8");
    Json j = Json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) refuse("The body must be a JSON object");
    return j;
}

std::string string_field(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) refuse(std::string(key) + " is required");
    return it->get<std::string>();
}

Json entry_json(const Gstr2bEntry& e) {
    return {{"section", e.section},
            {"supplier_gstin", e.supplier_gstin},
            {"supplier_name", e.supplier_name},
            {"number", e.number},
            {"note_type", e.note_type},
            {"date", e.date},
            {"original_number", e.original_number},
            {"value", e.value},
            {"taxable", e.taxable},
            {"igst", e.igst},
            {"cgst", e.cgst},
            {"sgst", e.sgst},
            {"cess", e.cess},
            {"itc_available", e.itc_available},
            {"reason", e.reason}};
}

Json bill_json(const Document& d) {
    const PurchaseClaim f = purchase_claim(d);
    return {{"id", d.id},
            {"doc_type", d.doc_type},
            {"number", d.invoice_number},
            {"date", d.date},
            {"supplier_name", d.customer_name},
            {"supplier_gstin", f.gstin},
            {"supplier_phone", d.customer_phone},
            {"taxable", f.taxable},
            {"igst", f.igst},
            {"cgst", f.cgst},
            {"sgst", f.sgst},
            {"cess", f.cess},
            {"grand_total", d.grand_total}};
}

struct Built {
    Json answer;
    Table table;
};

Built build(const AppData& d, const std::string& period) {
    const Gstr2bReconciliation r = reconcile_gstr2b(d, period);
    std::unordered_map<std::string_view, const Document*> docs;
    for (const Document& doc : d.documents) docs[doc.id] = &doc;
    Built out;
    Json& a = out.answer;
    a["period"] = period;
    a["imported"] = r.statement != nullptr;
    a["generated"] = r.statement ? r.statement->generated : "";
    a["files"] = r.statement ? r.statement->files.size() : 0;
    Json counts = Json::object();
    for (int s = 0; s < 5; ++s)
        counts[std::string(match_status_name(static_cast<MatchStatus>(s)))] = {
            {"count", r.totals[s].count},
            {"taxable", to_rupees(r.totals[s].taxable)},
            {"tax", to_rupees(r.totals[s].tax)}};
    a["counts"] = counts;

    Table& t = out.table;
    t.id = "gstr2b";
    t.sheet = "GSTR-2B " + period;
    t.title = "GSTR-2B reconciliation " + period;
    t.columns = {{"Status"},
                 {"Section"},
                 {"Supplier GSTIN"},
                 {"Supplier"},
                 {"2B number"},
                 {"2B date", ColumnKind::text},
                 {"2B taxable", ColumnKind::money},
                 {"2B tax", ColumnKind::money},
                 {"ITC available"},
                 {"Reason"},
                 {"Bill number"},
                 {"Bill date", ColumnKind::text},
                 {"Bill taxable", ColumnKind::money},
                 {"Bill tax", ColumnKind::money},
                 {"Differences"}};
    Json rows = Json::array();
    for (const Gstr2bRow& row : r.rows) {
        Json j;
        j["status"] = match_status_name(row.status);
        j["how"] = row.how;
        j["entry_key"] = row.entry_key;
        const Gstr2bEntry* e = row.entry >= 0 ? &r.statement->entries[static_cast<std::size_t>(row.entry)] : nullptr;
        j["entry"] = e ? entry_json(*e) : Json(nullptr);
        const Document* doc = nullptr;
        if (auto it = docs.find(row.document_id); it != docs.end()) doc = it->second;
        j["bill"] = doc ? bill_json(*doc) : Json(nullptr);
        Json diffs = Json::array();
        std::string diff_text;
        for (const MatchDifference& m : row.differences) {
            diffs.push_back({{"field", m.field}, {"by", m.by}});
            if (!diff_text.empty()) diff_text += "; ";
            diff_text += m.field + " " + number_text(m.by, m.field == "date" ? ColumnKind::count : ColumnKind::money);
        }
        j["differences"] = diffs;
        rows.push_back(std::move(j));
        const auto tax = [](double a, double b, double c, double x) {
            return to_rupees(to_paise(a) + to_paise(b) + to_paise(c) + to_paise(x));
        };
        std::vector<Cell> cells{std::string(match_status_name(row.status))};
        if (e) {
            cells.insert(cells.end(), {e->section, e->supplier_gstin, e->supplier_name, e->number, e->date, e->taxable,
                                       tax(e->igst, e->cgst, e->sgst, e->cess), e->itc_available, e->reason});
        } else {
            cells.insert(cells.end(), {std::string(), doc ? purchase_claim(*doc).gstin : std::string(),
                                       doc ? doc->customer_name : std::string(), std::monostate{}, std::monostate{},
                                       std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
        }
        if (doc) {
            const PurchaseClaim f = purchase_claim(*doc);
            cells.insert(cells.end(), {doc->invoice_number, doc->date, f.taxable, tax(f.igst, f.cgst, f.sgst, f.cess)});
        } else {
            cells.insert(cells.end(), {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
        }
        cells.push_back(diff_text);
        t.add_row(std::move(cells), row.document_id);
    }
    a["rows"] = std::move(rows);

    const Gstr3bReport books = build_gstr3b(d, period + "-01", month_end(period));
    Json deferred = Json::array();
    for (const std::string& id : r.credit.deferred)
        if (auto it = docs.find(id); it != docs.end()) deferred.push_back(bill_json(*it->second));
    a["itc"] = {{"by_2b",
                 {{"igst", to_rupees(r.credit.igst)},
                  {"cgst", to_rupees(r.credit.cgst)},
                  {"sgst", to_rupees(r.credit.sgst)},
                  {"cess", to_rupees(r.credit.cess)}}},
                {"books",
                 {{"igst", to_rupees(books.itc_net.igst)},
                  {"cgst", to_rupees(books.itc_net.cgst)},
                  {"sgst", to_rupees(books.itc_net.sgst)},
                  {"cess", to_rupees(books.itc_net.cess)}}},
                {"deferred", deferred}};
    return out;
}

}  // namespace

Response handle_gstr2b_import(AppState& state, const Request& req) {
    if (!valid_utf8(req.body)) refuse("stream did not contain valid UTF-8");
    const Gstr2bImported r = import_gstr2b(state.store, req.body);
    return Response::json(
        Json{{"period", r.period}, {"added", r.added}, {"total", r.total}, {"already", r.already}}.dump());
}

Response handle_gstr2b(AppState& state, const Request& req) {
    const std::string period = period_param(req);
    Json answer = state.store.read([&](const AppData& d) { return build(d, period).answer; });
    return Response::json(answer.dump());
}

Response handle_gstr2b_pair(AppState& state, const Request& req) {
    const Json body = body_of(req);
    const std::string period = period_of(string_field(body, "period"));
    pair_gstr2b(state.store, period, string_field(body, "entry"), string_field(body, "document_id"));
    return Response::success();
}

Response handle_gstr2b_unpair(AppState& state, const Request& req) {
    const Json body = body_of(req);
    undo_pairing(state.store, period_of(string_field(body, "period")), string_field(body, "entry"));
    return Response::success();
}

Response handle_export_gstr2b(AppState& state, const Request& req) {
    const std::string period = period_param(req);
    const Table table = state.store.read([&](const AppData& d) { return build(d, period).table; });
    return Response::attachment(kXlsxType, "GSTR2B_" + period + ".xlsx", to_xlsx(std::span<const Table>(&table, 1)));
}

}  // namespace cq
