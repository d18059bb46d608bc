#include "api/export_handlers.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/document_query_params.hpp"
#include "api/report_params.hpp"
#include "reports/report_tables.hpp"
#include "reports/spreadsheet.hpp"
#include "store/document_index.hpp"

namespace cq {
namespace {

constexpr std::string_view kCsvType = "text/csv; charset=utf-8";
constexpr std::string_view kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr std::string_view kGstr1TablePath = "/api/export/gstr1/";

template <ExportFormat F>
Response file_answer(const Table& table, const std::string& stem) {
    if constexpr (F == ExportFormat::csv) return Response::attachment(kCsvType, stem + ".csv", to_csv(table));
    else return Response::attachment(kXlsxType, stem + ".xlsx", to_xlsx(std::span<const Table>(&table, 1)));
}

std::vector<Table> gstr1_tables_of(AppState& state, const std::string& from, const std::string& to) {
    const Gstr1Report r = state.store.read([&](const AppData& d) { return build_gstr1(d, from, to); });
    return gstr1_tables(r);
}

}  // namespace

template <ExportFormat F>
Response handle_export_documents(AppState& state, const Request& req) {
    // The register's own query, every match rather than a page, in date
    // order unless the caller asks for newest first.
    DocumentQuery query = document_query_of(req, "oldest");
    query.offset = 0;
    query.limit = std::numeric_limits<std::size_t>::max();
    const bool eway_wanted = eway_due_param(req), einvoice_wanted = einvoice_due_param(req);
    const Table table = state.store.read_indexed<DocumentIndex>([&](const AppData& d, const DocumentIndex& index) {
        keep_due(query, d, eway_wanted, einvoice_wanted);
        const DocumentPage page = run_document_query(index, query);
        std::unordered_map<std::string_view, const Document*> by_id;
        by_id.reserve(d.documents.size());
        for (const Document& doc : d.documents) by_id[doc.id] = &doc;
        std::vector<const Document*> documents;
        documents.reserve(page.items.size());
        for (const DocumentSummary* summary : page.items)
            if (auto it = by_id.find(summary->id); it != by_id.end()) documents.push_back(it->second);
        return register_table(documents);
    });
    return file_answer<F>(table, "documents");
}

template <ExportFormat F>
Response handle_export_daybook(AppState& state, const Request& req) {
    const std::string date = required_date(req, "date"), type = optional_param(req, "type");
    const Table table = state.store.read([&](const AppData& d) { return daybook_table(build_daybook(d, date, type)); });
    return file_answer<F>(table, "daybook_" + date);
}

template Response handle_export_documents<ExportFormat::csv>(AppState&, const Request&);
template Response handle_export_documents<ExportFormat::xlsx>(AppState&, const Request&);
template Response handle_export_daybook<ExportFormat::csv>(AppState&, const Request&);
template Response handle_export_daybook<ExportFormat::xlsx>(AppState&, const Request&);

Response handle_export_gstr1_workbook(AppState& state, const Request& req) {
    const std::string from = required_date(req, "from"), to = required_date(req, "to");
    const std::vector<Table> tables = gstr1_tables_of(state, from, to);
    return Response::attachment(kXlsxType, "GSTR1_" + from + "_" + to + ".xlsx", to_xlsx(tables));
}

Response handle_export_gstr3b_workbook(AppState& state, const Request& req) {
    const std::string fp = optional_param(req, "period");
    const DateRange range = required_period(req);
    const Gstr3bReport r = state.store.read([&](const AppData& d) { return build_gstr3b(d, range.from, range.to); });
    return Response::attachment(kXlsxType, "GSTR3B_" + fp + ".xlsx", to_xlsx(gstr3b_tables(r)));
}

Response handle_export_gstr1_table(AppState& state, const Request& req) {
    std::string_view name = std::string_view(req.path).substr(kGstr1TablePath.size());
    if (!name.ends_with(".csv")) throw Failure(FailureKind::not_found, "Not Found");
    name.remove_suffix(4);
    const std::string from = required_date(req, "from"), to = required_date(req, "to");
    const std::vector<Table> tables = gstr1_tables_of(state, from, to);
    auto it = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.id == name; });
    if (it == tables.end()) throw Failure(FailureKind::not_found, "no GSTR-1 table named " + std::string(name));
    return file_answer<ExportFormat::csv>(*it, "GSTR1_" + it->id + "_" + from + "_" + to);
}

}  // namespace cq
