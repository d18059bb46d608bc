#include "reports/table.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "store/money_bounds.hpp"

namespace cq {
namespace {

// A spreadsheet program reads a field starting with one of these as a formula
// (or, for tab and CR, may drop them and find one behind).
bool formula_lead(const std::string& text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

void append_field(std::string& out, const std::string& raw) {
    // Text is shown as text: a leading quote keeps "=HYPERLINK(...)" from running.
    const std::string text = formula_lead(raw) ? "'" + raw : raw;
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_line(std::string& out, const std::vector<Cell>& cells, const std::vector<Column>& columns) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        const ColumnKind kind = i < columns.size() ? columns[i].kind : ColumnKind::text;
        if (const auto* text = std::get_if<std::string>(&cells[i])) append_field(out, *text);
        else if (const auto* number = std::get_if<double>(&cells[i])) out += number_text(*number, kind);
    }
    out += "\r\n";
}

}  // namespace

RowRange page_rows(std::size_t row_count, std::size_t offset, std::size_t limit) {
    const std::size_t first = offset < row_count ? offset : row_count;
    const std::size_t left = row_count - first;
    return {first, first + (limit == 0 || limit > left ? left : limit)};
}

std::string number_text(double value, ColumnKind kind) {
    if (kind == ColumnKind::money) {
        // Money cells hold whole paise (to_rupees), which to_paise reads back exactly.
        const Paise paise = to_paise(value);
        const std::uint64_t magnitude =
            paise < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
        const std::uint64_t fraction = magnitude % 100;
        return (paise < 0 ? "-" : "") + std::to_string(magnitude / 100) + (fraction < 10 ? ".0" : ".") +
               std::to_string(fraction);
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value == 0 ? 0.0 : value);  // no "-0"
    return std::string(buf, ec == std::errc() ? end : buf);
}

std::string to_csv(const Table& table) {
    std::string out = "\xEF\xBB\xBF";
    std::vector<Cell> headings;
    for (const Column& c : table.columns) headings.emplace_back(c.heading);
    append_line(out, headings, {});
    for (const auto& row : table.rows) append_line(out, row, table.columns);
    if (!table.footer.empty()) append_line(out, table.footer, table.columns);
    return out;
}

}  // namespace cq
