#include "reports/spreadsheet.hpp"

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "reports/zip_parts.hpp"
#include "store/calendar_date.hpp"

namespace cq {
namespace {

struct Formats {
    lxw_format* heading;
    lxw_format* money;
    lxw_format* bold;
    lxw_format* bold_money;
    lxw_format* date;
};

// "dd-mm-yyyy" (the portal's form) as a calendar date; false for any other text.
bool portal_date_cell(const std::string& text, lxw_datetime& out) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return false;
    const std::string iso = text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
    const std::optional<CalendarDate> date = parse_calendar_date(iso);
    if (!date) return false;
    out = lxw_datetime{date->year, date->month, date->day, 0, 0, 0.0};
    return true;
}

std::filesystem::path unique_temp_file() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    return std::filesystem::temp_directory_path() /
           ("copperquill-export-" + std::to_string(rd()) + "-" + std::to_string(++counter) + ".xlsx");
}

// "C12" for row 11, column 2 (both from 0), as a sheet names its cells.
std::string cell_reference(lxw_row_t row, lxw_col_t col) {
    std::string letters;
    for (unsigned n = col + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The text each number cell of a sheet must hold, by cell reference. The
// library writes numbers with 16 significant digits (92.41 as
// 92.40999999999999), so the cells are given their exact text afterwards.
using ExactNumbers = std::unordered_map<std::string, std::string>;

void write_row(lxw_worksheet* sheet, lxw_row_t r, const std::vector<Cell>& cells, const std::vector<Column>& columns,
               lxw_format* text_format, lxw_format* money_format, lxw_format* date_format, ExactNumbers& exact) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        const ColumnKind kind = c < columns.size() ? columns[c].kind : ColumnKind::text;
        lxw_datetime when{};
        if (const auto* text = std::get_if<std::string>(&cells[c]);
            text && kind == ColumnKind::date && portal_date_cell(*text, when)) {
            worksheet_write_datetime(sheet, r, col, &when, date_format);
        } else if (text) {
            worksheet_write_string(sheet, r, col, text->c_str(), text_format);
        } else if (const auto* number = std::get_if<double>(&cells[c])) {
            worksheet_write_number(sheet, r, col, *number, kind == ColumnKind::money ? money_format : text_format);
            exact[cell_reference(r, col)] = number_text(*number, kind);
        }
    }
}

// The sheet's XML with the value of every cell named in `exact` replaced by
// its exact text: each such cell is written `<c r="B2" ...><v>...</v></c>`.
std::string with_exact_numbers(const std::string& xml, const ExactNumbers& exact) {
    std::string out;
    out.reserve(xml.size());
    constexpr std::string_view open = "<c r=\"";
    std::size_t at = 0;
    for (std::size_t cell = xml.find(open); cell != std::string::npos; cell = xml.find(open, at)) {
        const std::size_t ref_start = cell + open.size(), ref_end = xml.find('"', ref_start);
        if (ref_end == std::string::npos) break;
        const auto it = exact.find(xml.substr(ref_start, ref_end - ref_start));
        const std::size_t cell_end = xml.find("</c>", ref_end), value = xml.find("<v>", ref_end);
        const std::size_t value_end = value == std::string::npos ? value : xml.find("</v>", value);
        if (it == exact.end() || cell_end == std::string::npos || value_end == std::string::npos ||
            value_end > cell_end) {
            out.append(xml, at, ref_end - at);
            at = ref_end;
            continue;
        }
        out.append(xml, at, value + 3 - at);
        out += it->second;
        at = value_end;
    }
    out.append(xml, at, std::string::npos);
    return out;
}

std::string with_exact_numbers(const std::string& workbook, const std::vector<ExactNumbers>& sheets) {
    std::vector<ZipPart> parts = read_zip(workbook);
    for (ZipPart& part : parts) {
        // The library names the sheets' parts sheet1.xml, sheet2.xml, ... in the order they were added.
        constexpr std::string_view folder = "xl/worksheets/sheet";
        if (!part.name.starts_with(folder) || !part.name.ends_with(".xml")) continue;
        const std::string number = part.name.substr(folder.size(), part.name.size() - folder.size() - 4);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::size_t index = std::stoul(number) - 1;
        if (index < sheets.size()) part.data = with_exact_numbers(part.data, sheets[index]);
    }
    return write_zip(parts);
}

void write_sheet(lxw_workbook* book, const Table& table, const Formats& f, ExactNumbers& exact) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, table.sheet.substr(0, 31).c_str());
    if (sheet == nullptr) throw std::runtime_error("spreadsheet: cannot add sheet " + table.sheet);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const Column& col = table.columns[c];
        const double width = std::max<double>(col.kind == ColumnKind::text ? 14 : 12, col.heading.size() + 2);
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), col.heading.c_str(), f.heading);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t r = 1;
    for (const auto& row : table.rows) write_row(sheet, r++, row, table.columns, nullptr, f.money, f.date, exact);
    if (!table.footer.empty()) write_row(sheet, r, table.footer, table.columns, f.bold, f.bold_money, f.date, exact);
}

}  // namespace

std::string to_xlsx(std::span<const Table> tables) {
    const std::filesystem::path file = unique_temp_file();
    lxw_workbook* book = workbook_new(file.string().c_str());
    if (book == nullptr) throw std::runtime_error("spreadsheet: cannot create " + file.string());
    Formats f{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
              workbook_add_format(book), workbook_add_format(book)};
    format_set_num_format(f.date, "dd-mm-yyyy");
    format_set_bold(f.heading);
    format_set_num_format(f.money, "#,##0.00");
    format_set_bold(f.bold);
    format_set_bold(f.bold_money);
    format_set_num_format(f.bold_money, "#,##0.00");
    std::vector<ExactNumbers> exact(tables.size());
    try {
        for (std::size_t i = 0; i < tables.size(); ++i) write_sheet(book, tables[i], f, exact[i]);
    } catch (...) {
        workbook_close(book);
        std::filesystem::remove(file);
        throw;
    }
    const lxw_error closed = workbook_close(book);
    std::string bytes;
    if (closed == LXW_NO_ERROR) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        bytes = s.str();
    }
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (closed != LXW_NO_ERROR || bytes.empty())
        throw std::runtime_error(std::string("spreadsheet: cannot write the workbook: ") + lxw_strerror(closed));
    return with_exact_numbers(bytes, exact);
}

}  // namespace cq
