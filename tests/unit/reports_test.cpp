// The day book, the register filter and the CSV form of a table.
#include <gtest/gtest.h>

#include "reports/daybook.hpp"
#include "reports/report_tables.hpp"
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

}  // namespace
}  // namespace cq
