// Excel exports: dates are written as dates (a day number shown dd-mm-yyyy),
// so a spreadsheet sorts and filters them as dates.
#include <gtest/gtest.h>

#include <regex>

#include "reports/report_tables.hpp"
#include "reports/spreadsheet.hpp"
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
    struct Case { const char* ref; const char* value; } cases[] = {{"C2", "45448"}, {"C3", "45351"}};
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
    for (const char* text : {"31-13-2024", "5-6-2024", "unknown", "30-02-2025", "29-02-2025", "31-04-2025",
                             "01-01-0000"})
        t.add_row({Cell(std::string(text))});
    t.add_row({Cell(std::string("29-02-2024"))});
    const std::string book = to_xlsx(std::span<const Table>(&t, 1));
    for (const char* ref : {"A2", "A3", "A4", "A5", "A6", "A7", "A8"}) EXPECT_EQ(cell_of(book, ref).type, "s") << ref;
    EXPECT_EQ(cell_of(book, "A9").type, "") << "a leap day is a date";
}

}  // namespace
}  // namespace cq
