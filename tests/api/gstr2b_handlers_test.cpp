// GSTR-2B through its endpoints: a file taken in twice, the month's rows and
// counts, input tax by 2B beside the books' figure, pairing by hand and its
// undoing, the workbook, and the refusals.
#include <gtest/gtest.h>

#include "api/gstr2b_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "api/report_handlers.hpp"
#include "reports/sheet_read.hpp"

namespace cq::test {
namespace {

Document purchase(const std::string& id, const std::string& number, const std::string& date) {
    Document d = record_defaults<Document>();
    d.id = id;
    d.doc_type = "purchase_invoice";
    d.company_id = "comp-1";
    d.status = "Issued";
    d.customer_name = "Alpha Traders";
    d.customer_gstin = "27AAPFU0939F1ZV";
    d.place_of_supply = "Maharashtra ( 27 )";
    d.invoice_number = number;
    d.date = date;
    d.total_taxable = 1000;
    d.total_cgst = 90;
    d.total_sgst = 90;
    d.total_tax = 180;
    d.grand_total = 1180;
    DocumentItem item = record_defaults<DocumentItem>();
    item.id = "item-" + id;
    item.description = "Paper";
    item.qty = 1;
    item.price = 1000;
    item.tax_rate = 18;
    item.taxable_value = 1000;
    item.cgst_rate = 9;
    item.cgst_amount = 90;
    item.sgst_rate = 9;
    item.sgst_amount = 90;
    item.total = 1180;
    d.items = {item};
    return d;
}

const char* kFile =
    R"({"data":{"gstin":"","rtnprd":"042026","gendt":"14-05-2026","docdata":{"b2b":[{"ctin":"27AAPFU0939F1ZV","trdnm":"Alpha Traders","inv":[
  {"inum":"P-1","dt":"02-04-2026","val":1180,"txval":1000,"igst":0,"cgst":90,"sgst":90,"cess":0,"itcavl":"Y","rsn":""},
  {"inum":"P-9","dt":"09-04-2026","val":1180,"txval":1000,"igst":0,"cgst":90,"sgst":90,"cess":0,"itcavl":"Y","rsn":""}]}]}}})";

class Gstr2bEndpoints : public HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            d.documents.push_back(purchase("doc-1", "P-1", "2026-04-02"));
            d.documents.push_back(purchase("doc-2", "P-2", "2026-04-20"));
        });
    }
};

TEST_F(Gstr2bEndpoints, ImportReconcilePairAndExport) {
    Json first = ok(handle_gstr2b_import, "POST", "/api/gstr2b/import", kFile);
    EXPECT_EQ(first["period"], "2026-04");
    EXPECT_EQ(first["added"], 2);
    EXPECT_EQ(ok(handle_gstr2b_import, "POST", "/api/gstr2b/import", kFile)["already"], true);

    Json r = ok(handle_gstr2b, "GET", "/api/gstr2b?period=2026-04");
    EXPECT_EQ(r["imported"], true);
    EXPECT_EQ(r["counts"]["matched"]["count"], 1);
    EXPECT_EQ(r["counts"]["only_in_2b"]["count"], 1);
    EXPECT_EQ(r["counts"]["only_in_books"]["count"], 1);
    EXPECT_EQ(r["counts"]["only_in_books"]["tax"], 180);
    ASSERT_EQ(r["rows"].size(), 3u);
    EXPECT_EQ(r["rows"][0]["bill"]["id"], "doc-1");
    EXPECT_EQ(r["rows"][0]["entry"]["itc_available"], "Y");
    EXPECT_EQ(r["itc"]["by_2b"]["cgst"], 90);
    EXPECT_EQ(r["itc"]["books"]["cgst"], 180);  // the books claim both bills
    ASSERT_EQ(r["itc"]["deferred"].size(), 1u);
    EXPECT_EQ(r["itc"]["deferred"][0]["number"], "P-2");

    const std::string entry = r["rows"][1]["entry_key"];
    ok(handle_gstr2b_pair, "POST", "/api/gstr2b/pair",
       Json{{"period", "2026-04"}, {"entry", entry}, {"document_id", "doc-2"}}.dump());
    r = ok(handle_gstr2b, "GET", "/api/gstr2b?period=2026-04");
    EXPECT_EQ(r["rows"][1]["status"], "matched");
    EXPECT_EQ(r["rows"][1]["how"], "manual");
    EXPECT_EQ(r["rows"][1]["differences"][0]["field"], "date");
    EXPECT_EQ(r["itc"]["by_2b"]["cgst"], 180);
    ok(handle_gstr2b_unpair, "POST", "/api/gstr2b/unpair", Json{{"period", "2026-04"}, {"entry", entry}}.dump());
    EXPECT_EQ(ok(handle_gstr2b, "GET", "/api/gstr2b?period=2026-04")["rows"][1]["status"], "only_in_2b");

    // GSTR-3B table 4 from 2B: only the matched bill's credit, the payment following it.
    Json books3b = ok(handle_gstr3b_report, "GET", "/api/reports/gstr3b?period=042026");
    Json by2b = ok(handle_gstr3b_report, "GET", "/api/reports/gstr3b?period=042026&itc=2b");
    EXPECT_EQ(books3b["return"]["itc_elg"]["itc_net"]["camt"], 180);
    EXPECT_EQ(by2b["return"]["itc_elg"]["itc_net"]["camt"], 90);
    EXPECT_EQ(by2b["return"]["itc_elg"]["itc_avl"][4]["camt"], 90);  // OTH
    EXPECT_EQ(refused(400, handle_gstr3b_report, "GET", "/api/reports/gstr3b?period=042026&itc=2a"),
              "itc must be books or 2b");

    Response x = call(handle_export_gstr2b, "GET", "/api/export/gstr2b.xlsx?period=2026-04");
    ASSERT_EQ(x.status, 200);
    const Sheet sheet = read_xlsx(x.body);
    ASSERT_EQ(sheet.rows.size(), 4u);
    EXPECT_EQ(sheet.rows[1][0], "matched");
    EXPECT_EQ(sheet.rows[1][6], "1000.00");  // exact paise
    EXPECT_EQ(sheet.rows[3][0], "only_in_books");
    EXPECT_EQ(sheet.rows[3][10], "P-2");
}

TEST_F(Gstr2bEndpoints, Refusals) {
    EXPECT_EQ(refused(400, handle_gstr2b, "GET", "/api/gstr2b?period=2026-13"), "period must be a month: YYYY-MM");
    EXPECT_EQ(refused(400, handle_gstr2b_import, "POST", "/api/gstr2b/import", "{}"),
              "The file is not GSTR-2B JSON of the portal: it holds no docdata");
    EXPECT_EQ(refused(404, handle_gstr2b_pair, "POST", "/api/gstr2b/pair",
                      Json{{"period", "2026-04"}, {"entry", "x"}, {"document_id", ""}}.dump()),
              "No GSTR-2B of 2026-04 has been imported");
    state.store.write([](AppData& d) { d.profile.gstin = "27AAAAA0000A1Z5"; });
    std::string other = kFile;
    other.replace(other.find("\"gstin\":\"\""), 10, "\"gstin\":\"24AAACM1234A1ZE\"");
    EXPECT_EQ(refused(400, handle_gstr2b_import, "POST", "/api/gstr2b/import", other),
              "This GSTR-2B is of GSTIN 24AAACM1234A1ZE, not of the active company (27AAAAA0000A1Z5)");
    // No statement yet for a month: every bill is only in the books.
    Json r = ok(handle_gstr2b, "GET", "/api/gstr2b?period=2026-04");
    EXPECT_EQ(r["imported"], false);
    EXPECT_EQ(r["counts"]["only_in_books"]["count"], 2);
}

}  // namespace
}  // namespace cq::test
