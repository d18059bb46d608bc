// The return as the portal takes it, on documents computed by the tax engine:
// figures agree with the printed invoice to the paisa; nil-rated, exempt and
// non-GST lines, exports, supplies the portal refuses, and the rules that
// depend on the period.
#include <gtest/gtest.h>

#include <random>

#include <nlohmann/json.hpp>

#include "gst_engine/tax.hpp"
#include "reports/gstr1.hpp"
#include "reports/gstr1_portal.hpp"
#include "unit/computed_store.hpp"

namespace cq {
namespace {

using Json = nlohmann::json;

using test::Doc;
using test::Line;
using test::store_with;

const char* kMH = "Maharashtra ( 27 )";
const char* kGJ = "Gujarat ( 24 )";
const char* kAbroad = "Other Countries ( 96 )";

TEST(Gstr1Filing, LineValuesRoundToPaiseBeforeTheirTax) {
    struct Case {
        const char* name;
        Line line;
        const char* place;
        double taxable, tax;  // IGST, or CGST (= SGST) within the state
    };
    const Case cases[] = {
        {"1 x 15.495 prints 15.50; 9 % of it is 1.40", {1, 15.495, 18}, kMH, 15.50, 1.40},
        {"1.5 x 45.13 prints 67.70; 18 % of it is 12.19", {1.5, 45.13, 18}, kGJ, 67.70, 12.19},
        {"3 x 0.335 prints 1.01; 5 % of it is 0.05", {3, 0.335, 5}, kGJ, 1.01, 0.05},
    };
    for (const Case& c : cases) {
        const AppData data = store_with({{"sale_invoice", "A-1", "2025-07-01", "", c.place, {c.line}}});
        const DocumentItem& it = data.documents[0].items[0];
        EXPECT_EQ(it.taxable_value, c.taxable) << c.name;
        EXPECT_EQ(c.place == kMH ? it.cgst_amount : it.igst_amount, c.tax) << c.name;
        const Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
        ASSERT_EQ(r.b2cs.size(), 1u) << c.name;
        EXPECT_EQ(r.b2cs[0].amounts.taxable, to_paise(c.taxable)) << c.name;
    }
}

TEST(Gstr1Filing, PaiseOfTheAmountAsWritten) {
    const std::pair<double, Paise> cases[] = {
        {15.495, 1550},
        {-15.495, -1550},
        {67.695, 6770},
        {961.32, 96132},
        {0.1 + 0.2, 30},
        {1.005, 101},
        {0, 0},
        {1e15, static_cast<Paise>(kMaxBillAmount * 100)},
        {std::nan(""), 0},
        {123456789.994, 12345678999},
    };
    for (auto [rupees, paise] : cases) EXPECT_EQ(to_paise(rupees), paise) << rupees;
}

// Each invoice's return rows add up to what the invoice shows, on random
// invoices with prices of three decimals and fractional quantities.
TEST(Gstr1Filing, ReturnOfAnInvoiceAddsUpToTheInvoice) {
    std::mt19937 rng(218);
    const double rates[] = {0.25, 3, 5, 12, 18, 28, 40};
    std::vector<Doc> docs;
    for (int n = 0; n < 218; ++n) {
        Doc d{"sale_invoice",        "R-" + std::to_string(n),         "2025-07-15",
              test::kBuyerKarnataka, n % 2 ? kMH : "Karnataka ( 29 )", {}};
        for (int k = 0, lines = 1 + static_cast<int>(rng() % 3); k < lines; ++k)
            d.lines.push_back({static_cast<double>(1 + rng() % 40) / 4, static_cast<double>(rng() % 100000) / 1000,
                               rates[rng() % std::size(rates)]});
        docs.push_back(d);
    }
    const AppData data = store_with(docs);
    const Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
    ASSERT_EQ(r.b2b.size(), docs.size());
    for (const Gstr1Doc& f : r.b2b) {
        const Document& inv = *std::find_if(data.documents.begin(), data.documents.end(),
                                            [&](const Document& d) { return d.id == f.doc_id; });
        const TaxSplit filed = f.amounts();
        EXPECT_EQ(filed.taxable, to_paise(inv.total_taxable)) << inv.invoice_number;
        EXPECT_EQ(filed.tax(), to_paise(inv.total_tax)) << inv.invoice_number;
        EXPECT_EQ(filed.taxable + filed.tax() + to_paise(inv.round_off), to_paise(inv.grand_total))
            << inv.invoice_number;
    }
}

// A month of supplies that are not plain taxable sales.
class FilingMonth : public ::testing::Test {
protected:
    AppData data = store_with({
        // A registered buyer within the state: an 18 % line, a nil-rated line
        // (rate 0), an exempt line (its product says so).
        {"sale_invoice",
         "M-1",
         "2025-07-02",
         test::buyer_maharashtra(),
         kMH,
         {{2, 500, 18}, {1, 250, 0, "0401"}, {1, 120, 0, "0402", "exempt"}}},
        // Unregistered, other state, only a non-GST line: table 8 alone.
        {"sale_invoice", "M-2", "2025-07-03", "", kGJ, {{1, 80, 0, "2710", "non_gst"}}},
        // A line of 5 % marked exempt bears no tax and is filed as exempt.
        {"sale_invoice", "M-3", "2025-07-04", "", kMH, {{1, 100, 5, "0403", "exempt"}}},
        // Exports, with and without IGST, and a credit note on the first.
        {"sale_invoice", "E-1", "2025-07-05", "", kAbroad, {{10, 100, 18}}, "WPAY"},
        {"sale_invoice", "E-2", "2025-07-06", "", kAbroad, {{4, 250, 18}}, "WOPAY"},
        {"credit_note", "EC-1", "2025-07-07", "", kAbroad, {{1, 100, 18}}, "WPAY", "E-1", "2025-07-05"},
        // Refused: to the company's own GSTIN, at a rate not on the list.
        {"sale_invoice", "M-4", "2025-07-08", test::kCompanyGstin, kMH, {{1, 100, 18}}},
        {"sale_invoice", "M-5", "2025-07-09", "", kMH, {{1, 100, 15}}},
        // A code of 3 digits and a long description in Devanagari and Latin.
        {"sale_invoice",
         "M-6",
         "2025-07-10",
         "",
         kMH,
         {{1, 100, 5, "123"}, {1, 50, 5, "84713010", "", "बहुत लंबा विवरण: Laptop computer with bag and charger"}}},
        // A credit note larger than the small sales at its rate and place.
        {"credit_note", "MC-1", "2025-07-11", "", kGJ, {{1, 1000, 12}}, "", "X-9", "2025-06-01"},
        // Under reverse charge: the recipient pays its 90 of tax.
        {"sale_invoice", "M-7", "2025-07-12", test::kBuyerKarnataka, kMH, {{1, 500, 18}}, "", "", "", true},
        // A line without HSN code.
        {"sale_invoice", "M-8", "2025-07-13", "", kMH, {{1, 10, 18, ""}}},
    });
    Gstr1Report r = build_gstr1(data, "2025-07-01", "2025-07-31");
    Json j = Json::parse(gstr1_portal_json(r, "072025"));

    bool warned(const std::string& number, const std::string& part) const {
        return std::any_of(r.warnings.begin(), r.warnings.end(), [&](const Gstr1Warning& w) {
            return w.number == number && w.message.find(part) != std::string::npos;
        });
    }
};

TEST_F(FilingMonth, NilExemptAndNonGstLinesGoToTable8) {
    // M-1 files only its taxable line in B2B; its invoice value stays whole.
    ASSERT_EQ(r.b2b.size(), 2u);
    EXPECT_EQ(j["b2b"][0]["inv"][0]["inum"], "M-1");
    EXPECT_EQ(j["b2b"][0]["inv"][0]["val"], 1550);
    EXPECT_EQ(j["b2b"][0]["inv"][0]["itms"],
              Json::parse(R"([{"num":1,"itm_det":{"rt":18,"txval":1000,"camt":90,"samt":90,"csamt":0}}])"));
    // M-3's 5 % line marked exempt was computed without tax.
    EXPECT_EQ(data.documents[2].items[0].tax_rate, 0);
    EXPECT_EQ(data.documents[2].total_tax, 0);
    EXPECT_EQ(j["nil"], Json::parse(R"({"inv":[
        {"sply_ty":"INTRAB2B","nil_amt":250,"expt_amt":120,"ngsup_amt":0},
        {"sply_ty":"INTRB2C","nil_amt":0,"expt_amt":0,"ngsup_amt":80},
        {"sply_ty":"INTRAB2C","nil_amt":0,"expt_amt":100,"ngsup_amt":0}]})"));
    // No rate-0 rows in B2CS.
    for (const Json& row : j["b2cs"]) EXPECT_NE(row["rt"], 0) << row;
}

TEST_F(FilingMonth, ExportsGoToTable6AAndTheirNotesToCdnur) {
    EXPECT_EQ(j["exp"], Json::parse(R"([
        {"exp_typ":"WOPAY","inv":[{"inum":"E-2","idt":"06-07-2025","val":1000,"sbpcode":"INMAA1","sbnum":"1234567",
          "sbdt":"12-07-2025","itms":[{"txval":1000,"rt":18,"iamt":0,"csamt":0}]}]},
        {"exp_typ":"WPAY","inv":[{"inum":"E-1","idt":"05-07-2025","val":1180,"sbpcode":"INMAA1","sbnum":"1234567",
          "sbdt":"12-07-2025","itms":[{"txval":1000,"rt":18,"iamt":180,"csamt":0}]}]}])"));
    for (const char* table : {"b2cl", "b2cs"})
        for (const Json& entry : j.value(table, Json::array())) EXPECT_NE(entry["pos"], "96") << table;
    ASSERT_EQ(j["cdnur"].size(), 1u);
    EXPECT_EQ(j["cdnur"][0], Json::parse(R"({"typ":"EXPWP","ntty":"C","nt_num":"EC-1","nt_dt":"07-07-2025",
        "val":118,"pos":"96","itms":[{"num":1,"itm_det":{"rt":18,"txval":100,"iamt":18,"csamt":0}}]})"));
}

TEST_F(FilingMonth, SuppliesThePortalRefusesAreListedNotFiled) {
    struct Case {
        const char* number;
        const char* warning;
    };
    const Case cases[] = {
        {"M-4", "company's own GSTIN"},
        {"M-5", "rate 15 % is not a GST rate"},
        {"M-6", "\"123\" is not of 4, 6 or 8 digits"},
        {"M-8", "has no HSN/SAC code"},
        {"", "B2CS row for place of supply 24 at 12 % is negative"},
    };
    for (const Case& c : cases) EXPECT_TRUE(warned(c.number, c.warning)) << c.number << ": " << c.warning;
    const std::string file = j.dump();
    for (const char* absent : {"\"M-4\"", "\"M-5\"", "\"123\""})
        EXPECT_EQ(file.find(absent), std::string::npos) << absent;
    for (const Json& row : j["b2cs"]) EXPECT_GE(row["txval"].get<double>(), 0) << row;
    // The screen still shows the negative row: MC-1 names an invoice of June, so it revises
    // June's row, which the books (without June's invoice) make negative; the file leaves it out.
    EXPECT_TRUE(std::any_of(r.b2csa.begin(), r.b2csa.end(), [](const B2csaRow& b) {
        return b.month == "062025" && b.pos == "24" && b.amounts.taxable < 0;
    }));
    EXPECT_FALSE(j.contains("b2csa"));
    // Only the document without a code blocks the file.
    ASSERT_EQ(r.missing_hsn.size(), 1u);
    EXPECT_EQ(r.missing_hsn[0].number, "M-8");
}

TEST_F(FilingMonth, HsnDescriptionsAreCutTo30Characters) {
    const Json& b2c = j["hsn"]["hsn_b2c"];
    const auto row = std::find_if(b2c.begin(), b2c.end(), [](const Json& e) { return e["hsn_sc"] == "84713010"; });
    ASSERT_NE(row, b2c.end());
    EXPECT_EQ((*row)["desc"], "बहुत लंबा विवरण: Laptop comput");
    const std::pair<std::string, std::string> cases[] = {
        {"short", "short"},
        {std::string(30, 'x'), std::string(30, 'x')},
        {std::string(31, 'x'), std::string(30, 'x')},
        {"₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹", "₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹₹"},
    };
    for (const auto& [text, cut] : cases) EXPECT_EQ(portal_description(text), cut) << text;
}

TEST_F(FilingMonth, LiabilityLeavesOutReverseChargeTax) {
    EXPECT_EQ(r.reverse_charge, (TaxSplit{0, 0, to_paise(45), to_paise(45), 0}));
    EXPECT_TRUE(std::any_of(r.b2b.begin(), r.b2b.end(), [](const Gstr1Doc& d) { return d.reverse_charge; }));
}

TEST(Gstr1Filing, RulesOfThePeriod) {
    struct Limit {
        const char* date;
        Paise limit;
    };
    const Limit limits[] = {{"2024-07-31", to_paise(250000)},
                            {"2024-08-01", to_paise(100000)},
                            {"2023-04-01", to_paise(250000)},
                            {"2025-07-01", to_paise(100000)}};
    for (const Limit& l : limits) EXPECT_EQ(b2cl_limit(l.date), l.limit) << l.date;

    // An inter-state sale of Rs 2,00,000 to an unregistered buyer is small
    // before August 2024 and large from then.
    struct Case {
        const char* date;
        const char* fp;
        bool large;
        const char* hsn_key;
    };
    const Case cases[] = {
        {"2024-07-31", "072024", false, "data"},
        {"2024-08-01", "082024", true, "data"},
        {"2025-04-30", "042025", true, "data"},
        {"2025-05-01", "052025", true, "hsn_b2c"},
    };
    for (const Case& c : cases) {
        const AppData data = store_with({{"sale_invoice", "P-1", c.date, "", kGJ, {{1, 200000, 0.25}}}});
        const std::string month(c.date, 8);
        const Gstr1Report r = build_gstr1(data, month + "01", month + "31");
        EXPECT_EQ(r.b2cl.size(), c.large ? 1u : 0u) << c.date;
        EXPECT_EQ(r.b2cs.size(), c.large ? 0u : 1u) << c.date;
        const Json j = Json::parse(gstr1_portal_json(r, c.fp));
        EXPECT_EQ(j["hsn"].size(), 1u) << c.date;
        EXPECT_TRUE(j["hsn"].contains(c.hsn_key)) << c.date << " " << j["hsn"].dump();
    }
}

TEST(Gstr1Filing, HsnCodes) {
    const std::pair<const char*, bool> codes[] = {{"8471", true},     {"847130", true}, {"84713010", true},
                                                  {"998314", true},   {"123", false},   {"84713", false},
                                                  {"8471301", false}, {"847A", false},  {"", false}};
    for (auto [code, ok] : codes) EXPECT_EQ(is_hsn_code(code), ok) << code;
}

}  // namespace
}  // namespace cq
