#include "api/import_handlers.hpp"

#include <charconv>

#include <nlohmann/json.hpp>

#include "books/master_import.hpp"
#include "api/query_params.hpp"
#include "reports/master_sheets.hpp"
#include "reports/sheet_read.hpp"
#include "reports/spreadsheet.hpp"
#include "store/json_write.hpp"

namespace cq {

namespace {

constexpr std::string_view kCsvType = "text/csv; charset=utf-8";
constexpr std::string_view kXlsxType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

MasterKind kind_param(const Request& req) {
    MasterKind kind;
    if (!master_kind_of(query_param(req.query, "kind").value_or(""), kind))
        refuse("kind must be products, customers or suppliers");
    return kind;
}

SheetFormat format_param(const Request& req) {
    const std::string f = query_param(req.query, "format").value_or("");
    if (f == "csv") return SheetFormat::csv;
    if (f == "xlsx") return SheetFormat::xlsx;
    refuse("format must be csv or xlsx");
}

// The file stem of a kind's sheet: "items", "customers", "suppliers".
std::string stem_of(MasterKind kind) {
    return kind == MasterKind::products ? "items" : std::string(master_kind_name(kind));
}

Response sheet_answer(const Table& table, SheetFormat format, const std::string& stem) {
    if (format == SheetFormat::csv) return Response::attachment(kCsvType, stem + ".csv", to_csv(table));
    return Response::attachment(kXlsxType, stem + ".xlsx", to_xlsx(std::span<const Table>(&table, 1)));
}

ImportOptions options_of(const Request& req) {
    ImportOptions o;
    o.kind = kind_param(req);
    const std::string duplicates = query_param(req.query, "duplicates").value_or("skip");
    if (duplicates == "update") o.duplicates = DuplicateRule::update;
    else if (duplicates != "skip") refuse("duplicates must be skip or update");
    o.leave_out_invalid = query_param(req.query, "leave_out").value_or("") == "1";
    if (auto columns = query_param(req.query, "columns"); columns && !columns->empty()) {
        const auto j = nlohmann::json::parse(*columns, nullptr, false);
        if (!j.is_object()) refuse("columns must be a JSON object of field keys by column position");
        for (const auto& [at, key] : j.items()) {
            std::size_t index = 0;
            const auto [p, ec] = std::from_chars(at.data(), at.data() + at.size(), index);
            if (ec != std::errc() || p != at.data() + at.size() || !key.is_string())
                refuse("columns must be a JSON object of field keys by column position");
            o.columns[index] = key.get<std::string>();
        }
    }
    return o;
}

Sheet sheet_of(const Request& req) {
    if (req.body.empty()) refuse("The request holds no sheet");
    return read_sheet(req.body, format_param(req));
}

nlohmann::ordered_json row_json(const ImportRow& row, MasterKind kind) {
    nlohmann::ordered_json r;
    r["line"] = row.line;
    r["action"] = row_action_name(row.action);
    r["problems"] = row.problems;
    r["notes"] = row.notes;
    r["duplicate_of"] = row.duplicate_of;
    r["duplicate_by"] = row.duplicate_by;
    const std::string record = kind == MasterKind::products ? to_json(row.product) : to_json(row.party);
    r["record"] = nlohmann::ordered_json::parse(record);
    if (kind == MasterKind::products) r["opening_stock"] = row.opening_stock;
    return r;
}

}  // namespace

Response handle_import_template(AppState&, const Request& req) {
    const MasterKind kind = kind_param(req);
    return sheet_answer(master_template(kind), format_param(req), stem_of(kind) + "_template");
}

Response handle_export_masters(AppState& state, const Request& req) {
    const MasterKind kind = kind_param(req);
    const SheetFormat format = format_param(req);
    const Table table = state.store.read([&](const AppData& d) { return master_table(d, kind); });
    return sheet_answer(table, format, stem_of(kind));
}

Response handle_import_preview(AppState& state, const Request& req) {
    const ImportOptions options = options_of(req);
    const Sheet sheet = sheet_of(req);
    const ImportPreview p = state.store.read([&](const AppData& d) { return preview_import(d, sheet, options); });
    nlohmann::ordered_json out;
    out["kind"] = master_kind_name(p.kind);
    out["headings"] = p.headings;
    out["fields"] = p.fields;
    nlohmann::ordered_json choices = nlohmann::ordered_json::array();
    for (const MasterColumn& c : master_columns(p.kind))
        choices.push_back({{"key", c.key}, {"heading", c.heading}, {"required", c.required}});
    out["field_choices"] = choices;
    out["field_problems"] = p.field_problems;
    out["counts"] = {{"rows", p.rows.size()},       {"add", p.to_add},
                     {"update", p.to_update},       {"skip", p.to_skip},
                     {"problems", p.with_problems}, {"left_out", p.left_out}};
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    std::size_t plain = 0, marked = 0;
    for (const ImportRow& row : p.rows) {
        const bool is_marked = !row.problems.empty() || !row.duplicate_of.empty();
        if (is_marked ? marked++ >= kPreviewMarkedRows : plain++ >= kPreviewRows) continue;
        rows.push_back(row_json(row, p.kind));
    }
    out["rows"] = std::move(rows);
    out["rows_listed"] = out["rows"].size();
    return Response::json(out.dump());
}

Response handle_import_commit(AppState& state, const Request& req) {
    const ImportOptions options = options_of(req);
    const Sheet sheet = sheet_of(req);
    const ImportDone done = import_masters(state.store, sheet, options);
    return Response::json(nlohmann::ordered_json{
        {"success", true},
        {"added", done.added},
        {"updated", done.updated},
        {"skipped", done.skipped},
        {"left_out", done.left_out},
        {"undo_backup",
         done.undo_backup}}.dump());
}

}  // namespace cq
