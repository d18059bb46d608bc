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

void write_row(lxw_worksheet* sheet, lxw_row_t r, const std::vector<Cell>& cells,
               const std::vector<Column>& columns, lxw_format* text_format, lxw_format* money_format,
               lxw_format* date_format) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        const bool money = c < columns.size() && columns[c].kind == ColumnKind::money;
        const bool date = c < columns.size() && columns[c].kind == ColumnKind::date;
        lxw_datetime when{};
        if (const auto* text = std::get_if<std::string>(&cells[c]); text && date && portal_date_cell(*text, when))
            worksheet_write_datetime(sheet, r, col, &when, date_format);
        else if (text)
            worksheet_write_string(sheet, r, col, text->c_str(), text_format);
        else if (const auto* number = std::get_if<double>(&cells[c]))
            worksheet_write_number(sheet, r, col, *number, money ? money_format : text_format);
    }
}

void write_sheet(lxw_workbook* book, const Table& table, const Formats& f) {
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
    for (const auto& row : table.rows) write_row(sheet, r++, row, table.columns, nullptr, f.money, f.date);
    if (!table.footer.empty()) write_row(sheet, r, table.footer, table.columns, f.bold, f.bold_money, f.date);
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
    try {
        for (const Table& t : tables) write_sheet(book, t, f);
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
    return bytes;
}

}  // namespace cq
