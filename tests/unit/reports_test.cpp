// The day book, the register filter and the CSV form of a table; the reports
// read through the document index are the reports read over every document.
#include <gtest/gtest.h>

#include "reports/daybook.hpp"
#include "reports/gstr1_portal.hpp"
#include "reports/gstr3b.hpp"
#include "reports/report_tables.hpp"
#include "store/document_index.hpp"
#include "unit/gstr1_fixture.hpp"

namespace cq {
namespace {

Document voucher(std::string type, std::string number, double amount, std::string status = "Issued",
                 std::string date = "2025-03-10", std::string company = "comp-1") {
    Document d = record_defaults<Document>();
    d.id = "doc-" + number;
    d.doc_type = std::move(type);
    d.invoice_number = std::move(number);
    d.grand_total = amount;
    d.status = std::move(status);
    d.date = std::move(date);
    d.company_id = std::move(company);
    return d;
}

TEST(DayBook, CardsColumnsAndTotals) {
    AppData data = new_store();
    data.documents = {
        voucher("sale_invoice", "S-1", 1180),
        voucher("quotation", "Q-1", 500),
        voucher("sale_invoice", "S-2", 100, "Cancelled"),
        voucher("sale_invoice", "S-3", 70, "Draft"),
        voucher("purchase_invoice", "P-1", 2000),
        voucher("inward_payment", "R-1", 300),
        voucher("outward_payment", "V-1", 250),
        voucher("credit_note", "C-1", 118),
        voucher("debit_note", "D-1", 59),
        voucher("sale_order", "SO-1", 10.5),
        voucher("sale_invoice", "S-4", 999, "Issued", "2025-03-11"),
        voucher("sale_invoice", "X-1", 400, "Issued", "2025-03-10", "comp-2"),
    };
    data.documents[0].customer_name = "Asha";
    const DayBook book = build_daybook(data, "2025-03-10", "");

    struct Row {
        const char* number;
        const char* party;
        bool debit, counted;
    };
    const Row expected[] = {
        {"S-1", "Asha", false, true},
        {"Q-1", "Cash / Counter Sale", false, true},
        {"S-2", "Cash / Counter Sale", false, false},
        {"S-3", "Cash / Counter Sale", false, false},
        {"P-1", "Cash / Counter Sale", true, true},
        {"R-1", "Cash / Counter Sale", true, true},
        {"V-1", "Cash / Counter Sale", false, true},
        {"C-1", "Cash / Counter Sale", true, true},
        {"D-1", "Cash / Counter Sale", false, true},
        {"SO-1", "Cash / Counter Sale", false, true},
    };
    ASSERT_EQ(book.rows.size(), std::size(expected));
    for (std::size_t i = 0; i < book.rows.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(book.rows[i].number, expected[i].number);
        EXPECT_EQ(book.rows[i].party, expected[i].party);
        EXPECT_EQ(book.rows[i].debit_column, expected[i].debit);
        EXPECT_EQ(book.rows[i].counted, expected[i].counted);
    }
    // Cancelled and draft sales are listed but not added.
    EXPECT_EQ(book.sales.total, to_paise(1180 + 10.5));
    EXPECT_EQ(book.sales.count, 2);
    EXPECT_EQ(book.purchases.total, to_paise(2000));
    EXPECT_EQ(book.receipts.total, to_paise(300));
    EXPECT_EQ(book.payments.total, to_paise(250));
    EXPECT_EQ(book.payments.count, 1);
    // The quotation shows in the credit column but is not in the footer.
    EXPECT_EQ(book.debit, to_paise(2000 + 300 + 118));
    EXPECT_EQ(book.credit, to_paise(1180 + 250 + 59 + 10.5));

    const DayBook notes = build_daybook(data, "2025-03-10", "credit_note");
    ASSERT_EQ(notes.rows.size(), 1u);
    EXPECT_EQ(notes.debit, to_paise(118));
    EXPECT_EQ(notes.credit, 0);
    EXPECT_TRUE(build_daybook(data, "2025-03-12", "").rows.empty());
}

// Names typed by anyone (a party, a note) must never run as formulas when
// the file is opened in a spreadsheet; numbers, negative ones too, stay numbers.
TEST(Csv, TextThatAWorksheetWouldRunIsQuoted) {
    const struct {
        std::string text, field;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(1)", "'@SUM(1)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"A=B+C", "A=B+C"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Table t{"t", "T", "T", {{"Name"}, {"Amount", ColumnKind::money}}, {}, {}, {}};
        t.add_row({c.text, -12.5});
        EXPECT_EQ(to_csv(t), "\xEF\xBB\xBFName,Amount\r\n" + c.field + ",-12.50\r\n");
    }
}

TEST(Csv, QuotesFieldsAndWritesNumbers) {
    Table t{"t", "T", "T", {{"Name"}, {"Amount", ColumnKind::money}, {"Rate", ColumnKind::rate}}, {}, {}, {}};
    t.add_row({std::string("Plain"), 1180.5, 18.0});
    t.add_row({std::string("Comma, Ltd"), -0.1, 0.25});
    t.add_row({std::string("Say \"hi\"\nnext"), Cell{}, 40.0});
    t.footer = {std::string("Total"), 1180.4, Cell{}};
    EXPECT_EQ(to_csv(t),
              "\xEF\xBB\xBFName,Amount,Rate\r\n"
              "Plain,1180.50,18\r\n"
              "\"Comma, Ltd\",-0.10,0.25\r\n"
              "\"Say \"\"hi\"\"\nnext\",,40\r\n"
              "Total,1180.40,\r\n");
}

// The screen's and the exports' tables show what the return holds: footers
// are the sums of the sections, the rate table's footer is the total.
TEST(TablePages, RowsOfAPage) {
    struct Case {
        std::size_t rows, offset, limit, first, last;
    } const cases[] = {
        {120, 0, 50, 0, 50},       // the first page
        {120, 100, 50, 100, 120},  // the last page, short
        {120, 50, 50, 50, 100},    // a middle page
        {120, 0, 0, 0, 120},       // no limit: every row
        {120, 70, 0, 70, 120},     // no limit from an offset
        {120, 120, 50, 120, 120},  // at the end: empty
        {120, 999, 50, 120, 120},  // past the end: empty at the end
        {0, 0, 50, 0, 0},          // an empty table
    };
    for (const Case& c : cases) {
        const RowRange r = page_rows(c.rows, c.offset, c.limit);
        EXPECT_EQ(r.first, c.first) << c.rows << " " << c.offset << " " << c.limit;
        EXPECT_EQ(r.last, c.last) << c.rows << " " << c.offset << " " << c.limit;
    }
}

TEST(Gstr1Tables, FootersAreTheSectionTotals) {
    const Gstr1Report r = build_gstr1(test::fixture_store(), "2025-07-01", "2025-07-31");
    const std::vector<Table> tables = gstr1_tables(r);
    std::vector<std::string> ids;
    for (const Table& t : tables) {
        ids.push_back(t.id);
        EXPECT_EQ(t.rows.size(), t.row_ids.size()) << t.id;
        for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.columns.size()) << t.id;
        if (!t.footer.empty()) EXPECT_EQ(t.footer.size(), t.columns.size()) << t.id;
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"b2b", "b2cl", "b2cs", "exp", "nil", "cdnr", "cdnur", "hsn_b2b", "hsn_b2c",
                                             "docs", "rates", "warnings"}));
    // The taxable column of each footer: B2B's is the tenth column, the rate
    // table's the second (it holds the nil-rated 100000 as well).
    EXPECT_EQ(std::get<double>(tables[0].footer[9]), to_rupees(r.b2b_total.amounts.taxable));
    EXPECT_EQ(std::get<double>(tables[5].footer[11]), to_rupees(r.cdnr_total.amounts.taxable));
    EXPECT_EQ(std::get<double>(tables[4].footer[1]), 100000);
    EXPECT_EQ(std::get<double>(tables[10].footer[1]), to_rupees(r.total.amounts.taxable + to_paise(100000)));
    EXPECT_EQ(tables[11].rows.size(), r.warnings.size());
    EXPECT_EQ(tables[11].row_ids[0], r.warnings[0].doc_id);
}

std::string tables_text(const std::vector<Table>& tables) {
    std::string out;
    for (const Table& t : tables) out += t.id + "\n" + to_csv(t);
    return out;
}

// The period's documents through the index against every document: the same
// returns and day books, for a month with documents, a day, an empty month,
// another company's month and a quarter.
TEST(ReportsByPeriod, ThroughTheIndexAsOverEveryDocument) {
    AppData data = test::fixture_store();
    // Another company's documents and one whose date is no full date stay out alike.
    for (int i = 0; i < 3; ++i) {
        Document other = data.documents.at(static_cast<std::size_t>(i));
        other.id += "-other";
        other.company_id = "comp-other";
        data.documents.push_back(other);
    }
    Document undated = data.documents.front();
    undated.id = "doc-undated";
    undated.date = "2025-7-9";
    data.documents.push_back(undated);
    const DocumentIndex index(data);
    const std::pair<std::string, std::string> periods[] = {
        {"2025-07-01", "2025-07-31"}, {"2025-07-05", "2025-07-05"}, {"2025-02-01", "2025-02-28"},
        {"2025-07-01", "2025-09-30"}, {"2025-08-01", "2025-08-31"},
    };
    for (const auto& [from, to] : periods) {
        const Gstr1Report all = build_gstr1(data, from, to), indexed = build_gstr1(data, from, to, &index);
        EXPECT_EQ(tables_text(gstr1_tables(indexed)), tables_text(gstr1_tables(all))) << from << " to " << to;
        EXPECT_EQ(gstr1_portal_json(indexed, "072025"), gstr1_portal_json(all, "072025")) << from;
        const Gstr3bReport b_all = build_gstr3b(data, from, to), b_indexed = build_gstr3b(data, from, to, &index);
        EXPECT_EQ(tables_text(gstr3b_tables(b_indexed)), tables_text(gstr3b_tables(b_all))) << from << " to " << to;
        EXPECT_EQ(to_csv(daybook_table(build_daybook(data, from, "", &index))),
                  to_csv(daybook_table(build_daybook(data, from, ""))))
            << from;
    }
    // The fixture's month is not empty: the comparison saw documents.
    EXPECT_FALSE(build_gstr1(data, "2025-07-01", "2025-07-31", &index).b2b.empty());
    EXPECT_TRUE(build_gstr1(data, "2025-02-01", "2025-02-28", &index).b2b.empty());
}

}  // namespace
}  // namespace cq
