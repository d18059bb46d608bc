// Excel exports: dates are written as dates (a day number shown dd-mm-yyyy),
// so a spreadsheet sorts and filters them as dates; amounts hold their exact
// paise, in the workbook as in the CSV text.
#include <gtest/gtest.h>

#include <regex>

#include "reports/report_tables.hpp"
#include "reports/spreadsheet.hpp"
#include "unit/gstr1_fixture.hpp"
#include "store/records.hpp"
#include "unit/xlsx_parts.hpp"

namespace cq {
namespace {

struct SheetCell {
    std::string type;    // the t attribute: "s" a shared string, "" a number
    std::string value;   // the <v> text
    std::string format;  // the number format of its style, "" for none
};

// One cell ("C2") of the first sheet, with the format code its style names.
SheetCell cell_of(const std::string& workbook, const std::string& ref) {
    const auto parts = test::xlsx_parts(workbook);
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    std::smatch m;
    if (!std::regex_search(sheet, m, std::regex("<c r=\"" + ref + "\"([^>]*?)(?:/>|>(.*?)</c>)")))
        return {"missing", "", ""};
    const std::string attributes = m[1], body = m[2];
    SheetCell c;
    std::smatch a;
    if (std::regex_search(attributes, a, std::regex("t=\"(\\w+)\""))) c.type = a[1];
    if (std::regex_search(body, a, std::regex("<v>([^<]*)</v>"))) c.value = a[1];
    if (!std::regex_search(attributes, a, std::regex("s=\"(\\d+)\""))) return c;
    const std::string& styles = parts.at("xl/styles.xml");
    std::smatch xfs;
    std::regex_search(styles, xfs, std::regex("<cellXfs[^>]*>(.*?)</cellXfs>"));
    const std::string list = xfs[1];
    std::vector<std::string> formats;
    const std::regex xf_tag("<xf ([^>]*?)/?>");
    for (std::sregex_iterator it(list.begin(), list.end(), xf_tag), e; it != e; ++it) {
        std::smatch id;
        const std::string xf = (*it)[1];
        formats.push_back(std::regex_search(xf, id, std::regex("numFmtId=\"(\\d+)\"")) ? std::string(id[1]) : "0");
    }
    const std::string fmt_id = formats.at(std::stoul(a[1]));
    std::smatch code;
    if (std::regex_search(styles, code, std::regex("<numFmt numFmtId=\"" + fmt_id + "\" formatCode=\"([^\"]*)\"")))
        c.format = code[1];
    return c;
}

Document dated(std::string number, std::string date) {
    Document d = record_defaults<Document>();
    d.id = "doc-" + number;
    d.doc_type = "sale_invoice";
    d.invoice_number = std::move(number);
    d.date = std::move(date);
    d.status = "Issued";
    return d;
}

TEST(SpreadsheetDates, TheRegisterDateIsADayNumberShownDayFirst) {
    const Document a = dated("INV-1", "2024-06-05"), b = dated("INV-2", "2024-02-29"), c = dated("INV-3", "");
    const Table t = register_table({&a, &b, &c});
    const std::string book = to_xlsx(std::span<const Table>(&t, 1));
    // 2024-06-05 is day 45448 counted from 1899-12-30; a leap day reads right.
    struct Case {
        const char* ref;
        const char* value;
    } cases[] = {{"C2", "45448"}, {"C3", "45351"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ref);
        const SheetCell cell = cell_of(book, k.ref);
        EXPECT_EQ(cell.type, "") << "a number, not text";
        EXPECT_EQ(cell.value, k.value);
        EXPECT_EQ(cell.format, "dd-mm-yyyy");
    }
    EXPECT_EQ(cell_of(book, "C4").type, "missing") << "no date: an empty cell";
    EXPECT_EQ(cell_of(book, "A2").type, "s") << "the number stays text";
}

TEST(SpreadsheetDates, TextThatIsNoDateStaysText) {
    Table t{"t", "T", "T", {{"When", ColumnKind::date}}, {}, {}, {}};
    // Days the calendar does not have are no dates either (is_calendar_date).
    for (const char* text :
         {"31-13-2024", "5-6-2024", "unknown", "30-02-2025", "29-02-2025", "31-04-2025", "01-01-0000"})
        t.add_row({Cell(std::string(text))});
    t.add_row({Cell(std::string("29-02-2024"))});
    const std::string book = to_xlsx(std::span<const Table>(&t, 1));
    for (const char* ref : {"A2", "A3", "A4", "A5", "A6", "A7", "A8"}) EXPECT_EQ(cell_of(book, ref).type, "s") << ref;
    EXPECT_EQ(cell_of(book, "A9").type, "") << "a leap day is a date";
}

// The second line of a CSV text (the first row under the headings).
std::string first_csv_row(const std::string& csv) {
    const std::size_t start = csv.find("\r\n") + 2;
    return csv.substr(start, csv.find("\r\n", start) - start);
}

TEST(ExactNumbers, CellsReadBackAsTheirExactValue) {
    struct Case {
        double value;
        ColumnKind kind;
        const char* text;
    };
    const Case cases[] = {
        // Money, as the reports put it in a cell: whole paise in rupees.
        {to_rupees(9049154), ColumnKind::money, "90491.54"},  // was 90491.53999999999
        {to_rupees(69219), ColumnKind::money, "692.19"},      // was 692.1900000000001
        {to_rupees(9241), ColumnKind::money, "92.41"},
        {to_rupees(-50), ColumnKind::money, "-0.50"},
        {to_rupees(5), ColumnKind::money, "0.05"},
        {to_rupees(0), ColumnKind::money, "0.00"},
        {to_rupees(100000), ColumnKind::money, "1000.00"},
        {to_rupees(9'999'999'999'999), ColumnKind::money, "99999999999.99"},
        {to_rupees(-123'456'789'012'345), ColumnKind::money, "-1234567890123.45"},
        // Other numbers: the shortest text that reads back as the same number.
        {0.25, ColumnKind::rate, "0.25"},
        {18, ColumnKind::rate, "18"},
        {0.3, ColumnKind::quantity, "0.3"},
        {0.1 + 0.2, ColumnKind::quantity, "0.30000000000000004"},
        {1234567.891, ColumnKind::quantity, "1234567.891"},
        {12, ColumnKind::count, "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Table t{"t", "T", "T", {{"Amount", c.kind}}, {}, {}, {}};
        t.add_row({c.value});
        t.footer = {c.value};
        const std::string book = to_xlsx(std::span<const Table>(&t, 1));
        for (const char* ref : {"A2", "A3"}) {
            const SheetCell cell = cell_of(book, ref);
            EXPECT_EQ(cell.type, "") << ref << ": a number";
            EXPECT_EQ(cell.value, c.text) << ref;
            EXPECT_EQ(std::stod(cell.value), c.value) << ref;
            if (c.kind == ColumnKind::money) EXPECT_EQ(cell.format, "#,##0.00") << ref;
        }
        EXPECT_EQ(first_csv_row(to_csv(t)), c.text);
    }
}

// A whole GSTR-1 workbook: every number cell of every sheet holds the text of
// its table's cell, and the workbook is still whole after its sheets are rewritten.
TEST(ExactNumbers, EveryCellOfAReturnWorkbook) {
    const std::vector<Table> tables = gstr1_tables(build_gstr1(test::fixture_store(), "2025-07-01", "2025-07-31"));
    const auto parts = test::xlsx_parts(to_xlsx(tables));
    int numbers = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const Table& t = tables[i];
        SCOPED_TRACE(t.id);
        const std::string& sheet = parts.at("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml");
        std::vector<std::vector<Cell>> rows = t.rows;
        if (!t.footer.empty()) rows.push_back(t.footer);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const auto* number = std::get_if<double>(&rows[r][c]);
                if (number == nullptr) continue;
                const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 2);
                const std::string want = "<c r=\"" + ref + "\"";
                const std::size_t at = sheet.find(want);
                ASSERT_NE(at, std::string::npos) << ref;
                const std::size_t v = sheet.find("<v>", at);
                const std::string text = sheet.substr(v + 3, sheet.find("</v>", v) - v - 3);
                EXPECT_EQ(text, number_text(*number, t.columns[c].kind)) << ref;
                EXPECT_EQ(std::stod(text), *number) << ref;
                ++numbers;
            }
        }
    }
    EXPECT_GT(numbers, 200);
    // The parts the library wrote besides the sheets are all there.
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/styles.xml",
                             "xl/sharedStrings.xml", "docProps/app.xml"})
        EXPECT_TRUE(parts.contains(part)) << part;
}

}  // namespace
}  // namespace cq
