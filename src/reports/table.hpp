// A report table as the screen, CSV and spreadsheet exports all show it: one
// list of columns, rows of cells and an optional footer row.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace cq {

// Empty, text, or a number (money in rupees, a quantity, a rate, a count).
using Cell = std::variant<std::monostate, std::string, double>;

// A date column holds "dd-mm-yyyy" text; the spreadsheet writes it as a date.
enum class ColumnKind { text, money, quantity, rate, count, date };

struct Column {
    std::string heading;
    ColumnKind kind = ColumnKind::text;
};

struct Table {
    std::string id;     // "b2b": names the CSV file and the screen's table
    std::string sheet;  // spreadsheet tab, at most 31 characters
    std::string title;  // heading on screen and in the sheet
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    std::vector<std::string> row_ids;  // the document of each row, "" for a summary row
    std::vector<Cell> footer;          // empty: no footer row

    void add_row(std::vector<Cell> cells, std::string doc_id = {}) {
        rows.push_back(std::move(cells));
        row_ids.push_back(std::move(doc_id));
    }
};

// The rows a page of a table shows: [first, last). A page holds `limit` rows
// from `offset` (0 = every row from `offset` on); an offset past the end is
// an empty page at the end.
struct RowRange {
    std::size_t first = 0, last = 0;
};
RowRange page_rows(std::size_t row_count, std::size_t offset, std::size_t limit);

// A number as the exports write it: money as its exact paise with two
// decimals, from the whole paise it holds ("90491.54", "-0.50", never
// "90491.53999999999"); any other number in the shortest form that reads
// back as it ("0.3", "18", "1e+20").
std::string number_text(double value, ColumnKind kind);

// RFC 4180 text: a heading line, the rows and the footer, CRLF line ends;
// fields holding a comma, quote or line break are quoted with quotes doubled.
// Numbers as number_text writes them. A text field
// starting with = + - @ tab or CR gets a leading single quote, so that a
// spreadsheet shows it rather than running it as a formula. Starts with a
// UTF-8 byte-order mark so spreadsheet programs read names in any script.
std::string to_csv(const Table& table);

}  // namespace cq
