// Importing masters from sheets: reading CSV and workbooks, matching the
// headings, the problems a preview names, duplicates, and the import as one
// write that a restore undoes.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "books/master_import.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/states.hpp"
#include "reports/master_sheets.hpp"
#include "reports/sheet_read.hpp"
#include "reports/spreadsheet.hpp"
#include "store/json_read.hpp"
#include "store/master_columns.hpp"
#include "store/backups.hpp"
#include "store/restore_undo.hpp"

namespace cq {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(SheetRead, CsvAsSpreadsheetProgramsSaveIt) {
    struct Case {
        const char* what;
        std::string text;
        Rows rows;
    } cases[] = {
        {"byte-order mark, CRLF", "\xEF\xBB\xBFName,GST Rate\r\nPen,18\r\n", {{"Name", "GST Rate"}, {"Pen", "18"}}},
        {"quoted comma, doubled quote, line break",
         "Name,Address\n\"Shah, \"\"A\"\"\",\"Line 1\nLine 2\"\n",
         {{"Name", "Address"}, {"Shah, \"A\"", "Line 1\nLine 2"}}},
        {"semicolons", "Name;GST Rate;Unit\nPen;18;Nos\n", {{"Name", "GST Rate", "Unit"}, {"Pen", "18", "Nos"}}},
        {"tabs", "Name\tUnit\nPen\tNos\n", {{"Name", "Unit"}, {"Pen", "Nos"}}},
        {"the export's formula guard taken off", "Name,Notes\n'=Pen,'+1\n", {{"Name", "Notes"}, {"=Pen", "+1"}}},
        {"a plain leading quote kept", "Name\n'Pen\n", {{"Name"}, {"'Pen"}}},
        {"no final line end", "Name\nPen", {{"Name"}, {"Pen"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_csv(c.text).rows, c.rows) << c.what;
}

TEST(SheetRead, RefusesWhatIsNoSheet) {
    const std::pair<std::string, SheetFormat> cases[] = {
        {"Name\n\"Pen\n", SheetFormat::csv},        // a quote left open
        {"Name\n5\" screen\n", SheetFormat::csv},   // a quote inside an unquoted field
        {"Name\nCaf\xE9\n", SheetFormat::csv},      // Windows-1252, not UTF-8
        {"Name,GST\nPen,18\n", SheetFormat::xlsx},  // CSV named a workbook
        {std::string("PK\x03\x04", 4) + "broken", SheetFormat::xlsx},
    };
    for (const auto& [bytes, format] : cases) {
        try {
            read_sheet(bytes, format);
            ADD_FAILURE() << "read: " << bytes.substr(0, 12);
        } catch (const Failure& f) {
            EXPECT_EQ(f.kind, FailureKind::refused);
        }
    }
}

TEST(SheetRead, WorkbookCellsAsText) {
    Table t;
    t.sheet = "Items";
    t.columns = {{"Name", ColumnKind::text}, {"Price", ColumnKind::money}, {"Rate", ColumnKind::rate}};
    t.add_row({std::string("Pen & Ink <blue>"), 92.41, 18.0});
    t.add_row({std::monostate{}, 0.1, std::string("x")});  // a blank first cell
    t.add_row({std::string("नमस्ते"), 1e7, 0.25});
    const Sheet sheet = read_xlsx(to_xlsx(std::span<const Table>(&t, 1)));
    const Rows want = {{"Name", "Price", "Rate"},
                       {"Pen & Ink <blue>", "92.41", "18"},
                       {"", "0.10", "x"},
                       {"नमस्ते", "10000000.00", "0.25"}};
    EXPECT_EQ(sheet.rows, want);
}

// A rate typed as "18%" in a spreadsheet is held as 0.18 with a percentage
// style: it reads as shown, so it is taken as 18 and not refused.
TEST(SheetRead, PercentagesReadAsShown) {
    const auto file =
        std::filesystem::temp_directory_path() / ("cq-percent-" + std::to_string(std::random_device{}()) + ".xlsx");
    lxw_workbook* book = workbook_new(file.string().c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* builtin = workbook_add_format(book);
    format_set_num_format_index(builtin, 9);  // "0%"
    lxw_format* own = workbook_add_format(book);
    format_set_num_format(own, "0.00%");
    worksheet_write_string(sheet, 0, 0, "Name", nullptr);
    worksheet_write_string(sheet, 0, 1, "GST Rate", nullptr);
    worksheet_write_string(sheet, 0, 2, "Cess Rate", nullptr);
    worksheet_write_string(sheet, 0, 3, "Price", nullptr);
    worksheet_write_string(sheet, 1, 0, "Pen", nullptr);
    worksheet_write_number(sheet, 1, 1, 0.18, builtin);
    worksheet_write_number(sheet, 1, 2, 0.0125, own);
    worksheet_write_number(sheet, 1, 3, 0.18, nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::filesystem::remove(file);
    const Sheet read = read_xlsx(bytes.str());
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[1], (std::vector<std::string>{"Pen", "18%", "1.25%", "0.18"}));
    ImportOptions o;
    o.kind = MasterKind::products;
    const ImportPreview p = preview_import(new_store(), read, o);
    ASSERT_EQ(p.rows.size(), 1u);
    EXPECT_TRUE(p.rows[0].problems.empty());
    EXPECT_EQ(p.rows[0].product.tax_rate, 18);
    EXPECT_EQ(p.rows[0].product.cess_rate, 1.25);
}

TEST(MasterColumns, HeadingsOtherProgramsUse) {
    struct Case {
        MasterKind kind;
        const char* heading;
        const char* key;  // "" none
    } cases[] = {
        {MasterKind::products, "Item Name", "name"},
        {MasterKind::products, "HSN Code", "hsn_sac"},
        {MasterKind::products, "HSN/SAC", "hsn_sac"},
        {MasterKind::products, "GST %", "tax_rate"},
        {MasterKind::products, "UQC", "uom"},
        {MasterKind::products, "Opening Qty", "opening_stock"},
        {MasterKind::products, "Sale Price", "price"},
        {MasterKind::products, "Cost Price", "purchase_price"},
        {MasterKind::products, "EAN Code", "barcode"},
        {MasterKind::products, "Colour", ""},
        {MasterKind::customers, "Customer Name", "name"},
        {MasterKind::customers, "GST No.", "gstin"},
        {MasterKind::customers, "Mobile No", "phone"},
        {MasterKind::customers, "E-mail ID", "email"},
        {MasterKind::customers, "Pincode", "pin_code"},
        {MasterKind::suppliers, "Op. Bal", "opening_balance"},
        {MasterKind::suppliers, "State Name", "state"},
        {MasterKind::suppliers, "", ""},
    };
    for (const Case& c : cases) {
        const MasterColumn* col = column_for_heading(c.kind, c.heading);
        EXPECT_EQ(col ? std::string(col->key) : "", c.key) << c.heading;
    }
}

TEST(States, FoundByNameCodeOrEntry) {
    const std::pair<const char*, const char*> cases[] = {
        {"Maharashtra", "27"},
        {"tamil  nadu", "33"},
        {"Gujarat ( 24 )", "24"},
        {"7", "07"},
        {"07", "07"},
        {"Gujrat", ""},
        {"", ""},
        {"99", ""},
    };
    for (const auto& [text, code] : cases) {
        const auto s = find_state(text);
        EXPECT_EQ(s ? std::string(s->code) : "", code) << text;
    }
}

AppData books() {
    AppData d = new_store();
    Party shah = record_defaults<Party>();
    shah.id = "cust-1";
    shah.name = "Shah Traders";
    shah.gstin = "27AAPFU0939F1ZV";
    shah.state_name = "Maharashtra ( 27 )";
    d.customers.push_back(shah);
    Product pen = record_defaults<Product>();
    pen.id = "prod-1";
    pen.name = "Blue Pen";
    pen.barcode = "8901234567890";
    pen.uom = "PCS";
    pen.tax_rate = 18;
    d.products.push_back(pen);
    return d;
}

ImportPreview preview(const AppData& d, MasterKind kind, const std::string& csv, ImportOptions o = {}) {
    o.kind = kind;
    return preview_import(d, read_csv(csv), o);
}

// Every problem a row can have, one row each, by the first words of its message.
TEST(ImportPreview, NamesEachProblemOfAPartyRow) {
    const std::string head = "Name,GSTIN,State,PIN Code,Credit Days,Opening Balance\n";
    struct Case {
        const char* row;
        const char* problem;  // "" none
    } cases[] = {
        {"Mehta Stores,24AAACM1234A1ZE,Gujarat,380001,30,1500", ""},
        {"Mehta Stores,24AAACM1234A1ZA,Gujarat,,,", "GSTIN 24AAACM1234A1ZA is not valid: its check character"},
        {"Mehta Stores,24AAACM1234A1ZE,Maharashtra,,,", "State Maharashtra ( 27 ) disagrees with the GSTIN"},
        {"Mehta Stores,,Gujrat,,,", "State \"Gujrat\" is not a state"},
        {"Mehta Stores,,,38000,,", "pin_code must be 6 digits not starting with 0, not \"38000\""},
        {"Mehta Stores,,,,thirty,", "Credit Days \"thirty\" is not a number"},
        {"Mehta Stores,,,,,1e20", "opening_balance must not be more than"},
        {",24AAACM1234A1ZE,,,,", "Name is empty"},
        {"SHAH  traders,,,,,", ""},  // a duplicate of a stored record is no problem: it is skipped
    };
    for (const Case& c : cases) {
        const ImportPreview p = preview(books(), MasterKind::customers, head + c.row + "\n");
        ASSERT_EQ(p.rows.size(), 1u) << c.row;
        const auto& problems = p.rows[0].problems;
        if (*c.problem == 0) {
            EXPECT_TRUE(problems.empty()) << c.row << ": " << (problems.empty() ? "" : problems[0]);
        } else {
            ASSERT_EQ(problems.size(), 1u) << c.row;
            EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
            EXPECT_EQ(p.rows[0].action, RowAction::invalid);
        }
    }
}

TEST(ImportPreview, NamesEachProblemOfAProductRow) {
    const std::string head = "Name,Barcode,Unit,GST Rate,Type,Opening Stock,Opening Stock Value,Purchase Price\n";
    struct Case {
        const char* row;
        const char* problem;
    } cases[] = {
        {"Notebook,,Nos,12%,goods,10,500,", ""},
        {"Notebook,,boxx,12,,,,", "Unit \"boxx\" is not a GST unit (UQC)"},
        {"Notebook,,Nos,15,,,,", "GST Rate 15 is not a GST rate"},
        {"Notebook,,Nos,0.18,,,,", "GST Rate 0.18 is not a GST rate"},
        {"Notebook,,Nos,12,thing,,,", "Type \"thing\" is neither goods nor service"},
        {"Notebook,,Nos,12,,-4,,", "Opening Stock must not be negative"},
        {"Repair,,,18,service,3,,", "Opening Stock on a service"},
        {"Notebook,,Nos,12,,,500,", "Opening Stock Value without an Opening Stock"},
        {"Notebook,,Nos,12,,10,600,50", "Opening Stock Value 600.00 is not Opening Stock x Purchase Price (500.00)"},
        {"Notebook,,Nos,12,,10,500.80,50", ""},  // within a rupee
        {"Notebook,,Nos,12,,,,-3", "purchase_price must not be negative"},
        {"Exercise Book,8901234567890,Nos,12,,,,", "Names two stored records"},
    };
    AppData d = books();
    Product other = d.products[0];
    other.id = "prod-2";
    other.name = "Exercise Book";
    other.barcode = "";
    d.products.push_back(other);
    for (const Case& c : cases) {
        ImportOptions o;
        const ImportPreview p = preview(d, MasterKind::products, head + c.row + "\n", o);
        ASSERT_EQ(p.rows.size(), 1u) << c.row;
        const auto& problems = p.rows[0].problems;
        if (*c.problem == 0) {
            EXPECT_TRUE(problems.empty()) << c.row << ": " << (problems.empty() ? "" : problems[0]);
        } else {
            ASSERT_FALSE(problems.empty()) << c.row;
            EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
        }
    }
}

TEST(ImportPreview, RowAsItWouldBeStored) {
    const ImportPreview p = preview(books(), MasterKind::products,
                                    "Item Name,HSN Code,UQC,GST %,Opening Qty,Opening Value,Sale Price\n"
                                    "Stapler, 8472 ,kg,5%,4,\"1,000.00\",\"\xE2\x82\xB9"
                                    "1,250.50\"\n");
    ASSERT_EQ(p.rows.size(), 1u);
    const ImportRow& r = p.rows[0];
    ASSERT_TRUE(r.problems.empty()) << r.problems[0];
    EXPECT_EQ(r.product.name, "Stapler");
    EXPECT_EQ(r.product.hsn_sac, "8472");
    EXPECT_EQ(r.product.uom, "KGS");
    EXPECT_EQ(r.product.tax_rate, 5);
    EXPECT_EQ(r.product.price, 1250.5);
    EXPECT_EQ(r.opening_stock, 4);
    EXPECT_EQ(r.product.purchase_price, 250);  // the opening value per unit
    EXPECT_EQ(r.action, RowAction::add);

    const ImportPreview q = preview(books(), MasterKind::suppliers, "Name,GSTIN\nMehta,24AAACM1234A1ZE\n");
    ASSERT_EQ(q.rows.size(), 1u);
    EXPECT_EQ(q.rows[0].party.state_name, "Gujarat ( 24 )");  // from the GSTIN
    EXPECT_EQ(q.rows[0].party.state_code, "24");
}

TEST(ImportPreview, TheMatchAndItsChanges) {
    const std::string csv = "Party,Contact,Note\nMehta,98200 00000,call first\n";
    ImportPreview p = preview(books(), MasterKind::customers, csv);
    EXPECT_EQ(p.fields, (std::vector<std::string>{"name", "phone", ""}));
    EXPECT_TRUE(p.field_problems.empty());

    ImportOptions o;
    o.columns = {{2, "address"}, {1, ""}};
    p = preview(books(), MasterKind::customers, csv, o);
    EXPECT_EQ(p.fields, (std::vector<std::string>{"name", "", "address"}));
    EXPECT_EQ(p.rows.at(0).party.address, "call first");
    EXPECT_EQ(p.rows.at(0).party.phone, "");

    o.columns = {{0, ""}};
    EXPECT_EQ(preview(books(), MasterKind::customers, csv, o).field_problems,
              (std::vector<std::string>{"No column fills Name"}));
    o.columns = {{2, "name"}};
    EXPECT_EQ(preview(books(), MasterKind::customers, csv, o).field_problems,
              (std::vector<std::string>{"Name is filled by 2 columns"}));
    o.columns = {{7, "name"}, {1, "colour"}};
    EXPECT_EQ(preview(books(), MasterKind::customers, csv, o).field_problems,
              (std::vector<std::string>{"No field is called colour", "The sheet has no column 8"}));
}

TEST(ImportPreview, DuplicatesOfStoredRecordsAndOfOtherRows) {
    const std::string csv =
        "Name,GSTIN,Phone\n"
        "Shah Traders,,111\n"                // the stored one by name
        "Shah & Sons,27AAPFU0939F1ZV,222\n"  // the stored one by GSTIN
        "Mehta,,333\n"
        "mehta,,444\n"  // row 4 again, by name
        ",,\n"          // an empty row is no row
        "Kapoor,24AAACM1234A1ZE,\n"
        "Kapur,24AAACM1234A1ZE,\n";  // row 7 again, by GSTIN
    ImportOptions skip;
    ImportPreview p = preview(books(), MasterKind::customers, csv, skip);
    ASSERT_EQ(p.rows.size(), 6u);
    EXPECT_EQ(p.rows[0].action, RowAction::skip);
    EXPECT_EQ(p.rows[0].duplicate_by, "name");
    EXPECT_EQ(p.rows[1].action, RowAction::skip);
    EXPECT_EQ(p.rows[1].duplicate_by, "GSTIN");
    EXPECT_EQ(p.rows[1].duplicate_of, "cust-1");
    EXPECT_EQ(p.rows[2].action, RowAction::add);
    EXPECT_EQ(p.rows[3].problems, (std::vector<std::string>{"Same name as row 4 of the sheet"}));
    EXPECT_EQ(p.rows[3].line, 5u);
    EXPECT_EQ(p.rows[5].problems, (std::vector<std::string>{"Same GSTIN as row 7 of the sheet"}));
    EXPECT_EQ(p.to_add, 2u);
    EXPECT_EQ(p.to_skip, 2u);
    EXPECT_EQ(p.with_problems, 2u);

    ImportOptions update;
    update.duplicates = DuplicateRule::update;
    p = preview(books(), MasterKind::customers, csv, update);
    EXPECT_EQ(p.rows[0].action, RowAction::update);
    EXPECT_EQ(p.rows[0].party.phone, "111");
    EXPECT_EQ(p.rows[0].party.gstin, "27AAPFU0939F1ZV");  // a blank cell keeps what is stored
    // Both rows update the same stored record: the second is a problem.
    EXPECT_EQ(p.rows[1].problems, (std::vector<std::string>{"Same GSTIN as row 2 of the sheet"}));
}

std::filesystem::path temp_dir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("cq-import-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

struct ImportTest : ::testing::Test {
    std::filesystem::path dir = temp_dir();
    Store store{dir / "data.json", books()};
    ~ImportTest() override { std::filesystem::remove_all(dir); }
    AppData data() const {
        return store.read([](const AppData& d) { return d; });
    }
};

TEST_F(ImportTest, AllRowsOrNone) {
    const Sheet sheet = read_csv("Name,Unit\nStapler,Nos\nGlue,boxx\nTape,Nos\n");
    ImportOptions o;
    try {
        import_masters(store, sheet, o);
        ADD_FAILURE() << "imported a sheet with a bad row";
    } catch (const Failure& f) {
        EXPECT_EQ(f.kind, FailureKind::refused);
        EXPECT_STREQ(f.what(),
                     "Row 3: Unit \"boxx\" is not a GST unit (UQC) (1 row has problems): nothing was imported");
    }
    EXPECT_EQ(data().products.size(), 1u);
    EXPECT_TRUE(list_restore_undos(store.file()).empty());

    o.leave_out_invalid = true;
    const ImportDone done = import_masters(store, sheet, o);
    EXPECT_EQ(done.added, 2u);
    EXPECT_EQ(done.left_out, 1u);
    const AppData d = data();
    ASSERT_EQ(d.products.size(), 3u);
    EXPECT_EQ(d.products[1].name, "Stapler");
    EXPECT_EQ(d.products[2].name, "Tape");
    EXPECT_NE(d.products[1].id, d.products[2].id);
}

TEST_F(ImportTest, OpeningStockInTheActiveCompanysLedgerAndUndo) {
    store.write([](AppData& d) {
        Profile other = d.profile;
        other.id = "comp-2";
        d.companies.push_back(other);
        d.active_company_id = "comp-2";
    });
    const ImportDone done = import_masters(
        store, read_csv("Name,Opening Stock,Opening Stock Value\nStapler,4,1000\nGlue,2.5,100\nTape,,\n"), {});
    EXPECT_EQ(done.added, 3u);
    const AppData d = data();
    const Product& stapler = d.products[1];
    EXPECT_EQ(stock_of(stapler, "comp-2", d), 4);
    EXPECT_EQ(stock_of(stapler, "comp-1", d), 0);
    EXPECT_EQ(stapler.purchase_price, 250);
    ASSERT_EQ(d.stock_adjustments.size(), 2u);               // Tape holds none
    EXPECT_EQ(d.stock_adjustments[0].product_name, "Glue");  // newest first
    EXPECT_EQ(d.stock_adjustments[1].product_id, stapler.id);
    EXPECT_EQ(d.stock_adjustments[1].reason, "Opening stock");
    EXPECT_EQ(d.stock_adjustments[1].qty_change, 4);
    EXPECT_EQ(d.stock_adjustments[1].company_id, "comp-2");

    // The copy kept before the import holds the books as they were.
    const auto undos = list_restore_undos(store.file());
    ASSERT_EQ(undos.size(), 1u);
    EXPECT_EQ(undos[0].name, done.undo_backup);
    EXPECT_EQ(undos[0].kind, UndoKind::import);
    EXPECT_TRUE(done.undo_backup.starts_with("before-import-"));
    std::ifstream in(backup_folder(store.file()) / done.undo_backup);
    std::stringstream text;
    text << in.rdbuf();
    const AppData before = read_json<AppData>(text.str());
    EXPECT_EQ(before.products.size(), 1u);
    EXPECT_TRUE(before.stock_adjustments.empty());
}

TEST_F(ImportTest, DuplicatesSkippedOrUpdated) {
    const Sheet sheet = read_csv("Name,Barcode,GST Rate,Opening Stock\nblue pen,,12,9\nRuler,,5,\n");
    ImportDone done = import_masters(store, sheet, {});
    EXPECT_EQ(done.added, 1u);
    EXPECT_EQ(done.skipped, 1u);
    EXPECT_EQ(data().products[0].tax_rate, 18);

    ImportOptions update;
    update.duplicates = DuplicateRule::update;
    done = import_masters(store, read_csv("Name,Barcode,GST Rate,Opening Stock\nblue pen,,12,9\n"), update);
    EXPECT_EQ(done.updated, 1u);
    const AppData d = data();
    EXPECT_EQ(d.products[0].id, "prod-1");
    EXPECT_EQ(d.products[0].tax_rate, 12);
    EXPECT_EQ(d.products[0].barcode, "8901234567890");
    EXPECT_EQ(d.products[0].current_stock, 0);  // its stock moves only through the ledger
    EXPECT_FALSE(d.products[0].synced);

    // Nothing to add or update: nothing changes, no copy is kept.
    const std::size_t copies = list_restore_undos(store.file()).size();
    done = import_masters(store, read_csv("Name\nRuler\n"), {});
    EXPECT_EQ(done.skipped, 1u);
    EXPECT_EQ(done.undo_backup, "");
    EXPECT_EQ(list_restore_undos(store.file()).size(), copies);
}

TEST(MasterSheets, AnExportImportsIntoAnotherCompany) {
    AppData from = books();
    from.products[0].current_stock = 12;
    from.products[0].purchase_price = 7.5;
    from.products[0].hsn_sac = "9608";
    from.customers[0].opening_balance = -250.5;
    from.customers[0].pin_code = "400001";
    for (MasterKind kind : {MasterKind::products, MasterKind::customers}) {
        const Table t = master_table(from, kind);
        for (const std::string& bytes : {to_csv(t), to_xlsx(std::span<const Table>(&t, 1))}) {
            const Sheet sheet = bytes.starts_with("PK") ? read_xlsx(bytes) : read_csv(bytes);
            ImportOptions o;
            o.kind = kind;
            const ImportPreview p = preview_import(new_store(), sheet, o);
            ASSERT_TRUE(p.field_problems.empty()) << p.field_problems[0];
            ASSERT_EQ(p.rows.size(), 1u);
            ASSERT_TRUE(p.rows[0].problems.empty()) << p.rows[0].problems[0];
            if (kind == MasterKind::products) {
                Product want = from.products[0];
                want.id.clear();
                want.current_stock = 12;
                Product got = p.rows[0].product;
                EXPECT_EQ(got.name, want.name);
                EXPECT_EQ(got.barcode, want.barcode);
                EXPECT_EQ(got.hsn_sac, "9608");
                EXPECT_EQ(got.purchase_price, 7.5);
                EXPECT_EQ(got.tax_rate, 18);
                EXPECT_EQ(p.rows[0].opening_stock, 12);
            } else {
                const Party& got = p.rows[0].party;
                EXPECT_EQ(got.gstin, "27AAPFU0939F1ZV");
                EXPECT_EQ(got.state_name, "Maharashtra ( 27 )");
                EXPECT_EQ(got.opening_balance, -250.5);
                EXPECT_EQ(got.pin_code, "400001");
            }
        }
    }
    EXPECT_EQ(master_template(MasterKind::suppliers).columns.size(), master_columns(MasterKind::suppliers).size());
}

}  // namespace
}  // namespace cq
