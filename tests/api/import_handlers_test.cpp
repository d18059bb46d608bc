// The master import through its endpoints: a CSV and a workbook of each kind
// previewed with a changed match, imported, and undone by restoring the copy
// kept before; opening stock and balances in the ledgers; the templates and
// the export.
#include <gtest/gtest.h>

#include "api/backup_handlers.hpp"
#include "api/books_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "api/import_handlers.hpp"
#include "api/inventory_handlers.hpp"
#include "api/master_handlers.hpp"
#include "reports/sheet_read.hpp"
#include "reports/spreadsheet.hpp"

namespace cq::test {
namespace {

std::string encoded(const std::string& text) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

// A workbook of these rows (the first the headings), all text.
std::string workbook(const std::vector<std::vector<std::string>>& rows) {
    Table t;
    t.sheet = "Sheet1";
    for (const std::string& h : rows.front()) t.columns.push_back({h, ColumnKind::text});
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<Cell> cells(rows[r].begin(), rows[r].end());
        t.add_row(std::move(cells));
    }
    return to_xlsx(std::span<const Table>(&t, 1));
}

struct Kind {
    const char* kind;
    std::vector<std::vector<std::string>> rows;  // headings first; one row bad, one a duplicate
    const char* columns;                         // the user's change to the match
    const char* problem;                         // the bad row's first problem
    int problems;                                // rows with problems
};

class ImportEndpoints : public HandlerTest {
protected:
    void SetUp() override {
        ok(handle_save_customer, "POST", "/api/customers",
           R"J({"id":"","name":"Shah Traders","gstin":"27AAPFU0939F1ZV","pan":"","email":"","phone":"","address":"","state_name":"Maharashtra ( 27 )","state_code":""})J");
    }
    std::string query(const Kind& k, const std::string& format, const std::string& extra) {
        return std::string("?kind=") + k.kind + "&format=" + format + "&columns=" + encoded(k.columns) + extra;
    }
};

std::string as_csv(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) out += (i ? "," : "") + ("\"" + row[i] + "\"");
        out += "\r\n";
    }
    return out;
}

const Kind kKinds[] = {
    {"customers",
     {{"Customer Name", "GST No", "Mobile", "Place", "Op Bal", "Remarks"},
      {"Mehta Stores", "24AAACM1234A1ZE", "9820000000", "Gujarat", "1500", "Ahmedabad"},
      {"Kapoor & Co", "24AAACM1234A1ZA", "", "", "", ""},
      {"shah traders", "", "9999", "", "", ""}},
     R"({"3":"state","5":"city"})",
     "GSTIN 24AAACM1234A1ZA is not valid",
     1},  // the third row names the stored Shah Traders: skipped
    {"suppliers",
     {{"Supplier", "GSTIN", "State", "Opening Balance", "Town"},
      {"Paper Mills", "27AAPFU0939F1ZV", "Maharashtra", "2500.75", "Pune"},
      {"Ink House", "", "Gujrat", "", ""},
      {"paper mills", "", "", "", ""}},
     R"({"4":"city"})",
     "State \"Gujrat\" is not a state",
     2},  // the third row repeats the first
    {"products",
     {{"Item", "HSN", "UOM", "GST %", "Opening Qty", "Opening Value", "Shelf"},
      {"Stapler", "8472", "Nos", "18", "4", "1000", "A1"},
      {"Glue", "3506", "boxx", "18", "", "", "A2"},
      {"stapler", "", "", "12", "", "", ""}},
     R"({"6":"description"})",
     "Unit \"boxx\" is not a GST unit",
     2},
};

TEST_F(ImportEndpoints, EachKindFromCsvAndWorkbook) {
    for (const Kind& k : kKinds) {
        for (const std::string format : {"csv", "xlsx"}) {
            SCOPED_TRACE(std::string(k.kind) + " " + format);
            const std::string body = format == "csv" ? as_csv(k.rows) : workbook(k.rows);
            Json p = ok(handle_import_preview, "POST", "/api/import/preview" + query(k, format, ""), body);
            EXPECT_TRUE(p["field_problems"].empty()) << p["field_problems"].dump();
            EXPECT_EQ(p["counts"]["rows"], 3);
            EXPECT_EQ(p["counts"]["problems"], k.problems);
            ASSERT_EQ(p["rows"].size(), 3u);
            EXPECT_EQ(p["rows"][1]["action"], "invalid");
            EXPECT_EQ(p["rows"][1]["problems"][0].get<std::string>().rfind(k.problem, 0), 0u)
                << p["rows"][1]["problems"].dump();
            EXPECT_EQ(p["rows"][1]["line"], 3);

            // Nothing is imported while a row is bad.
            const std::string err =
                refused(400, handle_import_commit, "POST", "/api/import/commit" + query(k, format, ""), body);
            EXPECT_NE(err.find("nothing was imported"), std::string::npos) << err;

            const AppData before = snapshot();
            Json done = ok(handle_import_commit, "POST", "/api/import/commit" + query(k, format, "&leave_out=1"), body);
            EXPECT_EQ(done["added"], 1);
            EXPECT_EQ(done["left_out"], k.problems);
            const AppData after = snapshot();
            if (std::string(k.kind) == "products") {
                ASSERT_EQ(after.products.size(), before.products.size() + 1);
                const Product& p1 = after.products.back();
                EXPECT_EQ(p1.description, "A1");  // the changed match
                EXPECT_EQ(p1.uom, "NOS");
                EXPECT_EQ(p1.purchase_price, 250);
                Json ledger = ok(handle_list_adjustments, "GET", "/api/inventory/adjustments?product_id=" + p1.id);
                ASSERT_EQ(ledger.size(), 1u) << ledger.dump();
                EXPECT_EQ(ledger[0]["reason"], "Opening stock");
                EXPECT_EQ(ledger[0]["qty_change"], 4);
                EXPECT_EQ(ledger[0]["remaining_stock"], 4);
            } else {
                const bool customers = std::string(k.kind) == "customers";
                const auto& list = customers ? after.customers : after.suppliers;
                ASSERT_EQ(list.size(), (customers ? before.customers : before.suppliers).size() + 1);
                const Party& added = list.back();
                EXPECT_EQ(added.city, customers ? "Ahmedabad" : "Pune");
                Json ledger =
                    ok(handle_ledger, "GET",
                       std::string("/api/ledger?") + (customers ? "customer_id=" : "supplier_id=") + added.id);
                EXPECT_EQ(ledger["opening"], customers ? 1500 : 2500.75) << ledger.dump();
                EXPECT_EQ(ledger["closing"], customers ? 1500 : 2500.75);
            }

            // "Undo import": the copy kept before is listed first and restores the books as they were.
            Json list = ok(handle_list_backups, "GET", "/api/backups");
            const auto kept = std::find_if(list["backups"].begin(), list["backups"].end(),
                                           [&](const Json& b) { return b["name"] == done["undo_backup"]; });
            ASSERT_NE(kept, list["backups"].end()) << list.dump();
            EXPECT_EQ((*kept)["kind"], "before_import");
            ok(handle_restore_backup, "POST", "/api/backups/restore", Json{{"name", done["undo_backup"]}}.dump());
            const AppData undone = snapshot();
            EXPECT_EQ(undone.products.size(), before.products.size());
            EXPECT_EQ(undone.customers.size(), before.customers.size());
            EXPECT_EQ(undone.suppliers.size(), before.suppliers.size());
            EXPECT_EQ(undone.stock_adjustments.size(), before.stock_adjustments.size());
        }
    }
}

TEST_F(ImportEndpoints, DuplicatesUpdatedWhenAsked) {
    const std::string csv = "Name,Phone,GSTIN\nSHAH TRADERS,98200 11111,\n";
    Json p = ok(handle_import_preview, "POST", "/api/import/preview?kind=customers&format=csv&duplicates=update", csv);
    ASSERT_EQ(p["rows"].size(), 1u);
    EXPECT_EQ(p["rows"][0]["action"], "update");
    EXPECT_EQ(p["rows"][0]["duplicate_by"], "name");
    EXPECT_EQ(p["rows"][0]["record"]["phone"], "98200 11111");
    EXPECT_EQ(p["rows"][0]["record"]["name"], "SHAH TRADERS");  // every filled cell is taken, the name too
    Json done = ok(handle_import_commit, "POST", "/api/import/commit?kind=customers&format=csv&duplicates=update", csv);
    EXPECT_EQ(done["updated"], 1);
    const AppData d = snapshot();
    ASSERT_EQ(d.customers.size(), 1u);
    EXPECT_EQ(d.customers[0].phone, "98200 11111");
    EXPECT_EQ(d.customers[0].gstin, "27AAPFU0939F1ZV");
}

TEST_F(ImportEndpoints, RefusesWhatItCannotRead) {
    EXPECT_EQ(refused(400, handle_import_preview, "POST", "/api/import/preview?kind=items&format=csv", "Name\nX\n"),
              "kind must be products, customers or suppliers");
    EXPECT_EQ(refused(400, handle_import_preview, "POST", "/api/import/preview?kind=products&format=ods", "Name\n"),
              "format must be csv or xlsx");
    EXPECT_EQ(refused(400, handle_import_preview, "POST", "/api/import/preview?kind=products&format=xlsx", "Name\nX\n"),
              "The file is not an Excel workbook (.xlsx)");
    EXPECT_EQ(refused(400, handle_import_preview, "POST",
                      "/api/import/preview?kind=products&format=csv&columns=" + encoded("[1]"), "Name\nX\n"),
              "columns must be a JSON object of field keys by column position");
    EXPECT_EQ(
        refused(400, handle_import_commit, "POST", "/api/import/commit?kind=products&format=csv", "Colour\nRed\n"),
        "No column fills Name: nothing was imported");
}

TEST_F(ImportEndpoints, TemplatesAndExportInTheSameColumns) {
    for (const std::string format : {"csv", "xlsx"}) {
        Response t = call(handle_import_template, "GET", "/api/import/template?kind=suppliers&format=" + format);
        ASSERT_EQ(t.status, 200);
        const Sheet sheet = read_sheet(t.body, format == "csv" ? SheetFormat::csv : SheetFormat::xlsx);
        ASSERT_EQ(sheet.rows.size(), 1u);
        EXPECT_EQ(sheet.rows[0].front(), "Name");
        EXPECT_EQ(sheet.rows[0].back(), "Opening Balance");

        Response e = call(handle_export_masters, "GET", "/api/export/masters?kind=customers&format=" + format);
        ASSERT_EQ(e.status, 200);
        const Sheet exported = read_sheet(e.body, format == "csv" ? SheetFormat::csv : SheetFormat::xlsx);
        ASSERT_EQ(exported.rows.size(), 2u);
        EXPECT_EQ(exported.rows[1][0], "Shah Traders");
        EXPECT_EQ(exported.rows[1][1], "27AAPFU0939F1ZV");
    }
}

}  // namespace
}  // namespace cq::test
