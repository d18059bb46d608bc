// Addresses (the PIN code rule, the delivery and dispatch addresses of a
// document) and what a document is shown and printed as: its tax heads, a
// bill of supply or not, an export or SEZ supply; and non-GST lines kept out
// of the HSN summary of GSTR-1.
#include <gtest/gtest.h>

#include "gst_engine/address.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/tax.hpp"
#include "reports/gstr1.hpp"
#include "unit/computed_store.hpp"

namespace cq {
namespace {

TEST(PinCode, SixDigitsNotStartingWithZero) {
    struct Case {
        const char* pin;
        bool valid;
    };
    const Case cases[] = {
        {"411004", true},   {"110001", true},   {"999999", true},        {"", true},  // empty: none given
        {"011004", false},  {"41100", false},   {"4110044", false},      {"41100A", false},
        {" 411004", false}, {"411 004", false}, {"４１１００４", false},  // full-width digits are not ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pin);
        EXPECT_EQ(!pin_code_problem("pin_code", c.pin).has_value(), c.valid);
    }
    EXPECT_EQ(pin_code_problem("ship_to.pin_code", "01100").value_or(""),
              "ship_to.pin_code must be 6 digits not starting with 0, not \"01100\"");
}

TEST(PinCode, PartiesAndDocumentAddresses) {
    Party party = record_defaults<Party>();
    party.pin_code = "41100";
    EXPECT_EQ(party_problem(party).value_or(""), "pin_code must be 6 digits not starting with 0, not \"41100\"");
    party.pin_code = "411004";
    EXPECT_FALSE(party_problem(party));

    struct Case {
        const char* name;
        DocumentAddress ship_to, dispatch_from;
        const char* problem;  // "" none
    };
    const Case cases[] = {
        {"none given", {}, {}, ""},
        {"both filled",
         {"Depot", "", "Plot 4", "Nashik", "422001", "27"},
         {"Works", "", "MIDC", "Pune", "411019", "27"},
         ""},
        {"ship-to PIN", {"Depot", "", "", "", "42200", ""}, {}, "ship_to.pin_code must be 6 digits"},
        {"dispatch PIN", {}, {"Works", "", "", "", "011019", ""}, "dispatch_from.pin_code must be 6 digits"},
        {"state not a code", {"Depot", "", "", "", "", "Maharashtra"}, {}, "ship_to.state_code must be a two-digit"},
        {"dispatch with a GSTIN", {}, {"Works", "27AAPFU0939F1ZV", "", "", "", ""}, "dispatch_from has no GSTIN"},
        {"ship-to GSTIN valid", {"Depot", "27AAPFU0939F1ZV", "", "", "", "27"}, {}, ""},
        {"ship-to GSTIN check character",
         {"Depot", "27AAPFU0939F1ZA", "", "", "", ""},
         {},
         "ship_to: GSTIN 27AAPFU0939F1ZA is not valid: its check character should be V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = record_defaults<Document>();
        doc.ship_to = c.ship_to;
        doc.dispatch_from = c.dispatch_from;
        const std::string problem = document_address_problem(doc).value_or("");
        if (*c.problem == '\0') EXPECT_EQ(problem, "");
        else EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

// From ₹50,000 of taxable value an invoice to a buyer without a GSTIN names
// the buyer's address; the tax on top does not count.
TEST(RecipientAddress, UnregisteredFromFiftyThousandTaxable) {
    struct Case {
        const char* name;
        const char* type;
        const char* gstin;
        double taxable;
        bool names;
    };
    const Case cases[] = {
        {"at the limit", "sale_invoice", "", 50000, true},
        {"a paisa below, though the tax takes it over", "sale_invoice", "", 49999.99, false},
        {"a registered buyer", "sale_invoice", "27AAPFU0939F1ZV", 80000, false},
        {"URP is no GSTIN", "sale_invoice", "URP", 80000, true},
        {"a quotation", "quotation", "", 80000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = record_defaults<Document>();
        doc.doc_type = c.type;
        doc.customer_gstin = c.gstin;
        doc.total_taxable = c.taxable;
        doc.grand_total = c.taxable * 1.18;
        EXPECT_EQ(names_recipient_address(doc), c.names);
    }
}

Profile maharashtra() {
    Profile p = record_defaults<Profile>();
    p.state_code = "27";
    return p;
}

DocumentItem line(double rate, const char* kind = "") {
    DocumentItem it = record_defaults<DocumentItem>();
    it.qty = 1;
    it.price = 1000;
    it.discount_type = "flat";
    it.tax_rate = rate;
    it.supply_kind = kind;
    return it;
}

// The heads and the paper of a computed sale, decided once by the server:
// an export under bond has IGST heads at 0, a document of untaxed lines is a
// bill of supply.
TEST(ShownAs, HeadsPaperAndSupplyClass) {
    struct Case {
        const char* name;
        const char* place;
        const char* export_type;
        const char* customer_kind;
        std::vector<DocumentItem> lines;
        const char* heads;
        const char* paper;
        const char* supply;
    };
    const char* mh = "Maharashtra ( 27 )";
    const char* abroad = "Other Countries ( 96 )";
    const Case cases[] = {
        {"within the state", mh, "", "", {line(18)}, "cgst_sgst", "tax_invoice", ""},
        {"to Karnataka", "Karnataka ( 29 )", "", "", {line(18)}, "igst", "tax_invoice", ""},
        {"export under bond: IGST at 0", abroad, "WOPAY", "", {line(18)}, "igst", "tax_invoice", "export"},
        {"export with IGST", abroad, "WPAY", "", {line(18)}, "igst", "tax_invoice", "export"},
        {"SEZ in our state without payment", mh, "WOPAY", "sez", {line(12)}, "igst", "tax_invoice", "sez"},
        {"deemed export", mh, "", "deemed_export", {line(18)}, "cgst_sgst", "tax_invoice", "deemed_export"},
        {"exempt only", mh, "", "", {line(0, "exempt"), line(5, "non_gst")}, "cgst_sgst", "bill_of_supply", ""},
        {"nil rated by its rate", "Karnataka ( 29 )", "", "", {line(0)}, "igst", "bill_of_supply", ""},
        {"taxable and exempt", mh, "", "", {line(18), line(0, "exempt")}, "cgst_sgst", "invoice_cum_bill", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc = record_defaults<Document>();
        doc.doc_type = "sale_invoice";
        doc.place_of_supply = c.place;
        doc.export_type = c.export_type;
        doc.customer_kind = c.customer_kind;
        doc.items = c.lines;
        calculate(doc, maharashtra());
        EXPECT_EQ(tax_heads_name(doc, maharashtra()), c.heads);
        EXPECT_EQ(bill_kind(doc), c.paper);
        EXPECT_EQ(supply_class(doc), c.supply);
    }
}

// Stored figures decide over the rule: a Gujarat supplier's bill into
// Maharashtra taxed as CGST/SGST shows those heads, and is named as
// disagreeing once it no longer says it was charged so.
TEST(ShownAs, StoredHeadsAndPayments) {
    Document bill = record_defaults<Document>();
    bill.doc_type = "purchase_invoice";
    bill.customer_gstin = "24AAACG1234A1ZK";
    bill.place_of_supply = "Maharashtra ( 27 )";
    bill.tax_type_override = "intra";
    bill.items = {line(18)};
    calculate(bill, maharashtra());
    EXPECT_EQ(tax_heads_name(bill, maharashtra()), "cgst_sgst");
    EXPECT_FALSE(stored_heads_disagree(bill, maharashtra()));
    bill.tax_type_override = "";  // the rule now says IGST; the stored lines still say CGST/SGST
    EXPECT_EQ(tax_heads_name(bill, maharashtra()), "cgst_sgst");
    EXPECT_TRUE(stored_heads_disagree(bill, maharashtra()));
    calculate(bill, maharashtra());
    EXPECT_EQ(tax_heads_name(bill, maharashtra()), "igst");
    EXPECT_FALSE(stored_heads_disagree(bill, maharashtra()));
    EXPECT_EQ(supply_class(bill), "");

    Document receipt = record_defaults<Document>();
    receipt.doc_type = "inward_payment";
    EXPECT_EQ(tax_heads_name(receipt, maharashtra()), "");
}

TEST(Gstr1Hsn, NonGstLinesStayOut) {
    const test::Line taxable{1, 1000, 18, "8471"};
    const test::Line non_gst{1, 500, 0, "2710", "non_gst", "Petrol"};
    const test::Line non_gst_without_code{1, 200, 0, "", "non_gst", "Alcohol for drinking"};
    const AppData data = test::store_with({
        {"sale_invoice",
         "N-1",
         "2025-09-05",
         test::buyer_maharashtra(),
         "Maharashtra ( 27 )",
         {taxable, non_gst, non_gst_without_code}},
    });
    const Gstr1Report r = build_gstr1(data, "2025-09-01", "2025-09-30");
    std::vector<std::string> codes;
    for (const auto* list : {&r.hsn_b2b, &r.hsn_b2c, &r.hsn})
        for (const HsnRow& row : *list) codes.push_back(row.hsn);
    EXPECT_EQ(codes, std::vector<std::string>{"8471"});
    EXPECT_TRUE(r.missing_hsn.empty());  // a non-GST line needs no HSN code for the file
    Paise non_gst_value = 0;             // filed in table 8 instead
    for (const NilRow& row : r.nil) non_gst_value += row.non_gst;
    EXPECT_EQ(non_gst_value, to_paise(700));
}

}  // namespace
}  // namespace cq
