// The report and export endpoints through the real server, on the GSTR-1
// test store: what they answer, as which file, and what they refuse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/test_server.hpp"
#include "unit/gstr1_fixture.hpp"

namespace cq::test {
namespace {

using Json = nlohmann::json;

class ReportRoutes : public ::testing::Test {
protected:
    ReportRoutes() {
        server.state().store.write([](AppData& d) { d = fixture_store(); });
    }
    Json get_json(const std::string& target) {
        HttpReply r = server.request("GET", target);
        EXPECT_EQ(r.status, 200) << target << ": " << r.body;
        return Json::parse(r.body);
    }
    std::string refused(int status, const std::string& target) {
        HttpReply r = server.request("GET", target);
        EXPECT_EQ(r.status, status) << target << ": " << r.body;
        return Json::parse(r.body).value("error", "");
    }

    TestServer server;
};

const Json& table(const Json& report, const std::string& id) {
    for (const Json& t : report["tables"])
        if (t["id"] == id) return t;
    throw std::runtime_error("no table " + id);
}

// The footer cell under a column heading.
double footer(const Json& t, const std::string& heading) {
    for (std::size_t i = 0; i < t["columns"].size(); ++i)
        if (t["columns"][i]["heading"] == heading) return t["footer"][i].get<double>();
    throw std::runtime_error("no column " + heading);
}

TEST_F(ReportRoutes, Gstr1CardsAgreeWithTheTables) {
    const Json r = get_json("/api/reports/gstr1?from=2025-07-01&to=2025-07-31");
    EXPECT_EQ(r["gstin"], "27AAPFU0939F1ZV");
    const Json& cards = r["cards"];
    EXPECT_EQ(cards["b2b"]["count"], 4);
    EXPECT_DOUBLE_EQ(cards["b2b"]["taxable"], footer(table(r, "b2b"), "Taxable Value"));
    EXPECT_DOUBLE_EQ(cards["b2c"]["taxable"],
                     footer(table(r, "b2cl"), "Taxable Value") + footer(table(r, "b2cs"), "Taxable Value"));
    EXPECT_DOUBLE_EQ(cards["cdn"]["taxable"],
                     footer(table(r, "cdnr"), "Taxable Value") + footer(table(r, "cdnur"), "Taxable Value"));
    EXPECT_LT(cards["cdn"]["taxable"].get<double>(), 0);  // credit notes outweigh the debit note
    // The rate-wise summary also holds the nil-rated INV-005 (table 8), and
    // INV-002's tax of 36, which its buyer pays under reverse charge.
    EXPECT_DOUBLE_EQ(cards["total"]["taxable"],
                     footer(table(r, "rates"), "Taxable Value") - footer(table(r, "nil"), "Nil Rated Supplies"));
    EXPECT_DOUBLE_EQ(footer(table(r, "nil"), "Nil Rated Supplies"), 100000);
    EXPECT_DOUBLE_EQ(cards["total"]["tax"], footer(table(r, "rates"), "Total Tax") - 36);
    EXPECT_DOUBLE_EQ(cards["total"]["taxable"].get<double>(), cards["b2b"]["taxable"].get<double>() +
                                                                  cards["b2c"]["taxable"].get<double>() +
                                                                  cards["cdn"]["taxable"].get<double>());

    const Json& warnings = table(r, "warnings");
    ASSERT_EQ(warnings["rows"].size(), 4u);
    EXPECT_EQ(warnings["rows"][0][0], "INV-012");
    EXPECT_EQ(warnings["row_ids"][0], "doc-1018");
}

TEST_F(ReportRoutes, ParametersAreChecked) {
    EXPECT_EQ(refused(400, "/api/reports/gstr1?from=2025-07-01"), "to must be a date YYYY-MM-DD");
    EXPECT_EQ(refused(400, "/api/reports/gstr1?from=2025-13-01&to=2025-07-31"), "from must be a date YYYY-MM-DD");
    EXPECT_EQ(refused(400, "/api/reports/daybook"), "date must be a date YYYY-MM-DD");
    EXPECT_EQ(refused(400, "/api/reports/gstr1/portal?period=2025-07"), "period must be MMYYYY, from 072017 on");
    EXPECT_EQ(refused(400, "/api/reports/gstr1/portal?period=072025&quarterly=1"),
              "period must be MMYYYY with the last month of a quarter, from 092017 on");
    EXPECT_EQ(refused(404, "/api/export/gstr1/nothing.csv?from=2025-07-01&to=2025-07-31"),
              "no GSTR-1 table named nothing");
}

TEST_F(ReportRoutes, PortalFileIsAnAttachment) {
    HttpReply r = server.request("GET", "/api/reports/gstr1/portal?period=072025");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"GSTR1_27AAPFU0939F1ZV_072025.json\"");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    const Json j = Json::parse(r.body);
    EXPECT_EQ(j["fp"], "072025");
    EXPECT_EQ(j["b2b"].size(), 3u);

    // A quarter's file covers its three months: the same July documents.
    const Json q = Json::parse(server.request("GET", "/api/reports/gstr1/portal?period=092025&quarterly=1").body);
    EXPECT_EQ(q["fp"], "092025");
    EXPECT_EQ(q["b2b"], j["b2b"]);

    server.state().store.write([](AppData& d) { d.profile.gstin.clear(); });
    EXPECT_EQ(refused(400, "/api/reports/gstr1/portal?period=072025"), "the active company has no GSTIN");
}

TEST_F(ReportRoutes, PortalFileWaitsForMissingHsnCodes) {
    server.state().store.write([](AppData& d) {
        d.documents[0].items[1].hsn_sac = " ";  // INV-001
        d.documents[5].items[0].hsn_sac = "";   // INV-006
    });
    HttpReply r = server.request("GET", "/api/reports/gstr1/portal?period=072025");
    ASSERT_EQ(r.status, 409) << r.body;
    const Json body = Json::parse(r.body);
    EXPECT_EQ(body["documents"], Json::parse(R"([{"id":"doc-1001","number":"INV-001"},
                                                 {"id":"doc-1006","number":"INV-006"}])"));
    EXPECT_NE(body["error"].get<std::string>().find("INV-001, INV-006"), std::string::npos) << body;
    // The screen still shows the return, with the documents as warnings.
    const Json report = get_json("/api/reports/gstr1?from=2025-07-01&to=2025-07-31");
    const Json& warnings = table(report, "warnings");
    EXPECT_NE(std::find(warnings["row_ids"].begin(), warnings["row_ids"].end(), "doc-1006"), warnings["row_ids"].end());
}

// A page of each table: its rows from the offset, its ids with them, the
// footer and the count of the whole table; the pages together are the
// unpaged table.
TEST_F(ReportRoutes, Gstr1TablesInPages) {
    const std::string range = "/api/reports/gstr1?from=2025-07-01&to=2025-07-31";
    const Json whole = get_json(range);
    const Json& b2b = table(whole, "b2b");
    const std::size_t rows = b2b["rows"].size();
    ASSERT_GE(rows, 3u);
    EXPECT_EQ(b2b["row_count"], rows);
    EXPECT_EQ(b2b["offset"], 0);

    const Json paged = get_json(range + "&limit=2");
    EXPECT_EQ(paged["cards"], whole["cards"]);
    EXPECT_EQ(paged["tables"].size(), whole["tables"].size());
    for (const Json& t : paged["tables"]) {
        const Json& w = table(whole, t["id"]);
        EXPECT_EQ(t["row_count"], w["rows"].size()) << t["id"];
        EXPECT_EQ(t["footer"], w["footer"]) << t["id"];
        EXPECT_LE(t["rows"].size(), 2u) << t["id"];
        EXPECT_EQ(t["rows"].size(), t["row_ids"].size()) << t["id"];
    }

    Json rows_seen = Json::array(), ids_seen = Json::array();
    for (std::size_t offset = 0; offset < rows; offset += 2) {
        const Json page = get_json(range + "&table=b2b&limit=2&offset=" + std::to_string(offset));
        ASSERT_EQ(page["tables"].size(), 1u);
        const Json& t = page["tables"][0];
        EXPECT_EQ(t["id"], "b2b");
        EXPECT_EQ(t["offset"], offset);
        EXPECT_EQ(t["footer"], b2b["footer"]);
        for (std::size_t i = 0; i < t["rows"].size(); ++i) {
            rows_seen.push_back(t["rows"][i]);
            ids_seen.push_back(t["row_ids"][i]);
        }
    }
    EXPECT_EQ(rows_seen, b2b["rows"]);
    EXPECT_EQ(ids_seen, b2b["row_ids"]);

    // Past the end: no rows, the offset at the end, the totals still there.
    const Json past_page = get_json(range + "&table=b2b&limit=2&offset=999");
    const Json& past = table(past_page, "b2b");
    EXPECT_TRUE(past["rows"].empty());
    EXPECT_EQ(past["offset"], rows);
    EXPECT_EQ(past["footer"], b2b["footer"]);

    EXPECT_EQ(refused(404, range + "&table=nothing&limit=2"), "the report has no table nothing");
    EXPECT_EQ(refused(400, range + "&limit=1001").empty(), false);
    EXPECT_EQ(refused(400, range + "&offset=-1").empty(), false);
}

TEST_F(ReportRoutes, Gstr3bScreenPortalFileAndWorkbook) {
    const Json r = get_json("/api/reports/gstr3b?period=072025");
    EXPECT_EQ(r["from"], "2025-07-01");
    EXPECT_EQ(r["return"]["ret_period"], "072025");
    // BILL-001: 444 at 18 % from a Karnataka supplier, all input tax.
    EXPECT_EQ(r["return"]["itc_elg"]["itc_net"]["iamt"], 79.92);
    EXPECT_EQ(table(r, "purchases")["rows"].size(), 1u);
    EXPECT_EQ(table(r, "3_1")["rows"].size(), 5u);
    EXPECT_EQ(table(r, "3_1_1")["rows"].size(), 2u);
    EXPECT_EQ(table(r, "5")["rows"].size(), 2u);
    EXPECT_EQ(table(r, "5_1")["rows"].size(), 2u);
    EXPECT_EQ(table(r, "6_1")["rows"].size(), 8u);
    // The payment the screen shows is the 6.1 table's: the IGST credit pays
    // IGST, the rest of the liability is cash.
    const Json& payment = r["payment"];
    ASSERT_EQ(payment["other_than_reverse_charge"].size(), 4u);
    EXPECT_EQ(payment["other_than_reverse_charge"][0]["head"], "igst");
    EXPECT_EQ(payment["other_than_reverse_charge"][0]["igst_credit"], 79.92);
    EXPECT_DOUBLE_EQ(payment["cash_total"], footer(table(r, "6_1"), "Tax/Cess paid in Cash"));
    EXPECT_DOUBLE_EQ(payment["cash"]["iamt"].get<double>(),
                     payment["other_than_reverse_charge"][0]["payable"].get<double>() - 79.92);
    EXPECT_EQ(payment["credit_left"], Json::parse(R"({"iamt": 0, "camt": 0, "samt": 0, "csamt": 0})"));

    HttpReply file = server.request("GET", "/api/reports/gstr3b/portal?period=072025");
    ASSERT_EQ(file.status, 200) << file.body;
    EXPECT_EQ(file.header("Content-Disposition"), "attachment; filename=\"GSTR3B_27AAPFU0939F1ZV_072025.json\"");
    EXPECT_EQ(Json::parse(file.body), r["return"]);

    HttpReply book = server.request("GET", "/api/export/gstr3b.xlsx?period=072025");
    ASSERT_EQ(book.status, 200) << book.body;
    EXPECT_TRUE(book.body.starts_with("PK\x03\x04"));
    for (const char* target :
         {"/api/reports/gstr3b?period=2025-07", "/api/reports/gstr3b/portal", "/api/export/gstr3b.xlsx?period=132025"})
        EXPECT_EQ(refused(400, target), "period must be MMYYYY, from 072017 on") << target;
}

TEST_F(ReportRoutes, DayBookOfTheActiveCompany) {
    // 16 July: another company's sale, a quotation and a purchase.
    const Json book = get_json("/api/reports/daybook?date=2025-07-16");
    ASSERT_EQ(book["rows"].size(), 2u);
    EXPECT_EQ(book["rows"][0]["number"], "QT-001");
    EXPECT_EQ(book["rows"][0]["column"], "credit");
    EXPECT_EQ(book["rows"][1]["number"], "BILL-001");
    EXPECT_EQ(book["rows"][1]["column"], "debit");
    EXPECT_EQ(book["cards"]["purchases"]["count"], 1);
    EXPECT_DOUBLE_EQ(book["debit"], book["rows"][1]["amount"]);
    EXPECT_EQ(book["credit"], 0);  // the quotation is listed, not added

    const Json cancelled = get_json("/api/reports/daybook?date=2025-07-15&type=sale_invoice");
    ASSERT_EQ(cancelled["rows"].size(), 1u);
    EXPECT_EQ(cancelled["rows"][0]["status"], "Cancelled");
    EXPECT_EQ(cancelled["rows"][0]["counted"], false);
    EXPECT_EQ(cancelled["cards"]["sales"]["count"], 0);
}

TEST_F(ReportRoutes, CsvExportsFollowTheFilters) {
    HttpReply r = server.request("GET", "/api/export/documents.csv?from=2025-07-10&to=2025-07-13&type=credit_note");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("Content-Type"), "text/csv; charset=utf-8");
    EXPECT_EQ(r.header("Content-Disposition"), "attachment; filename=\"documents.csv\"");
    EXPECT_EQ(r.body,
              "\xEF\xBB\xBFNumber,Type,Date,Party,GSTIN,Place Of Supply,Taxable Value,CGST,SGST/UTGST,IGST,Cess,"
              "Total Tax,Grand Total,Status\r\n"
              "CN-001,Credit Note,10-07-2025,Party of CN-001,29AAGCB7383J1Z4,Karnataka ( 29 ),500.00,0.00,0.00,"
              "90.00,0.00,90.00,590.00,Issued\r\n"
              "CN-002,Credit Note,12-07-2025,Party of CN-002,,Gujarat ( 24 ),31779.66,0.00,0.00,5720.34,0.00,5720.34,"
              "37500.00,Issued\r\n"
              "CN-003,Credit Note,13-07-2025,Party of CN-003,,Maharashtra ( 27 ),1000.00,90.00,90.00,0.00,0.00,180.00,"
              "1180.00,Issued\r\n");

    // Search text is decoded; status filters exactly.
    const std::string found = server.request("GET", "/api/export/documents.csv?q=long%2Dnumber&status=Issued").body;
    EXPECT_NE(found.find("INV/2025/LONG-NUMBER-13"), std::string::npos);
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 2);

    // The register's search rule: a GSTIN matches as on screen, without
    // regard to case; newest first when asked.
    const std::string by_gstin =
        server.request("GET", "/api/export/documents.csv?q=29aagcb&type=sale_invoice&sort=newest").body;
    std::vector<std::string> numbers;
    for (std::size_t at = by_gstin.find("\r\n"); at + 2 < by_gstin.size(); at = by_gstin.find("\r\n", at + 2))
        numbers.push_back(by_gstin.substr(at + 2, by_gstin.find(',', at + 2) - at - 2));
    EXPECT_EQ(numbers, (std::vector<std::string>{"INV-009", "INV-002", "INV-001"})) << by_gstin;
    EXPECT_EQ(refused(400, "/api/export/documents.csv?from=10-07-2025"), "from must be a date written YYYY-MM-DD");

    const HttpReply b2cs = server.request("GET", "/api/export/gstr1/b2cs.csv?from=2025-07-01&to=2025-07-31");
    ASSERT_EQ(b2cs.status, 200);
    EXPECT_EQ(b2cs.header("Content-Disposition"), "attachment; filename=\"GSTR1_b2cs_2025-07-01_2025-07-31.csv\"");
    EXPECT_NE(b2cs.body.find("OE,INTRA,27,18,1700.00,0.00,153.00,153.00,0.00\r\n"), std::string::npos) << b2cs.body;

    const HttpReply day = server.request("GET", "/api/export/daybook.csv?date=2025-07-15");
    EXPECT_EQ(day.body,
              "\xEF\xBB\xBF#,Voucher No,Type,Party,Debit,Credit,Status,Counted\r\n"
              "1,INV-009,Sale Invoice,Party of INV-009,,917.00,Cancelled,No\r\n"
              "Daily Total,,,,0.00,0.00,,\r\n");
}

TEST_F(ReportRoutes, ExcelExportsAreWorkbooks) {
    for (const std::string target : {"/api/export/documents.xlsx", "/api/export/daybook.xlsx?date=2025-07-02",
                                     "/api/export/gstr1.xlsx?from=2025-07-01&to=2025-07-31"}) {
        SCOPED_TRACE(target);
        HttpReply r = server.request("GET", target);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.header("Content-Type"), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
        EXPECT_TRUE(r.body.starts_with("PK\x03\x04")) << "a zip archive";
        EXPECT_NE(r.body.find("xl/worksheets/sheet1.xml"), std::string::npos);
    }
    // One sheet per GSTR-1 table (their names are in the archive's directory).
    const std::string book = server.request("GET", "/api/export/gstr1.xlsx?from=2025-07-01&to=2025-07-31").body;
    EXPECT_NE(book.find("xl/worksheets/sheet12.xml"), std::string::npos);
    EXPECT_EQ(book.find("xl/worksheets/sheet13.xml"), std::string::npos);
    EXPECT_EQ(refused(400, "/api/export/gstr1.xlsx?from=2025-07-01"), "to must be a date YYYY-MM-DD");
}

}  // namespace
}  // namespace cq::test
