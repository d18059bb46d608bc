#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"

namespace cq {
namespace {

DocumentItem line(double qty, double price, double discount, std::string discount_type, double rate) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.qty = qty;
    it.price = price;
    it.discount = discount;
    it.discount_type = std::move(discount_type);
    it.tax_rate = rate;
    // Stale computed values that the computation must overwrite.
    it.taxable_value = it.total = it.cgst_rate = it.cgst_amount = it.sgst_rate = it.sgst_amount = it.igst_rate =
        it.igst_amount = 777;
    return it;
}

// The GSTIN matters only when the state code is empty, as it then supplies the company's state.
Profile company(std::string state_code, std::string gstin = "") {
    Profile p = record_defaults<Profile>();
    p.state_code = std::move(state_code);
    p.gstin = std::move(gstin);
    return p;
}

Document doc_with(std::string place_of_supply, std::vector<DocumentItem> items) {
    Document d = record_defaults<Document>();
    d.doc_type = "sale_invoice";
    d.place_of_supply = std::move(place_of_supply);
    d.items = std::move(items);
    d.total_taxable = d.total_cgst = d.total_sgst = d.total_igst = d.total_tax = d.round_off = d.grand_total = 777;
    d.amount_in_words = "stale";
    return d;
}

// Two lines: 10 % off 2 x 500 at 18 %, and 5 rupees off 3 x 33.33 at 5 %.
Document two_line_doc(std::string place_of_supply) {
    return doc_with(std::move(place_of_supply), {line(2, 500, 10, "percentage", 18), line(3, 33.33, 5, "flat", 5)});
}

TEST(TaxCalculation, IntraStateTwoLines) {
    Document d = two_line_doc("Maharashtra ( 27 )");
    calculate(d, company("27"));

    const DocumentItem& a = d.items[0];
    EXPECT_EQ(a.taxable_value, 900);
    EXPECT_EQ(a.cgst_rate, 9);
    EXPECT_EQ(a.sgst_rate, 9);
    EXPECT_EQ(a.cgst_amount, 81);
    EXPECT_EQ(a.sgst_amount, 81);
    EXPECT_EQ(a.igst_rate, 0);
    EXPECT_EQ(a.igst_amount, 0);
    EXPECT_EQ(a.total, 1062);

    const DocumentItem& b = d.items[1];
    // Compared with a tolerance because 99.99 - 5 in binary may differ from 94.99 in the last
    // bits. The taxes and document totals are compared exactly.
    EXPECT_NEAR(b.taxable_value, 94.99, 1e-9);
    EXPECT_EQ(b.cgst_rate, 2.5);
    // 2.5 % of 94.99 is 2.37475: to paise 2.37.
    EXPECT_EQ(b.cgst_amount, 2.37);
    EXPECT_EQ(b.sgst_amount, 2.37);
    EXPECT_EQ(b.igst_amount, 0);
    EXPECT_NEAR(b.total, 99.73, 1e-9);

    EXPECT_EQ(d.total_taxable, 994.99);
    // The sum of the rounded line taxes, 81 + 2.37.
    EXPECT_EQ(d.total_cgst, 83.37);
    EXPECT_EQ(d.total_sgst, 83.37);
    EXPECT_EQ(d.total_igst, 0);
    EXPECT_EQ(d.total_tax, 166.74);
    // 994.99 + 166.74 is 1161.73, rounded to whole rupees. The round-off is what was added to get
    // there, 1162 - 1161.73 = 0.27.
    EXPECT_EQ(d.grand_total, 1162);
    EXPECT_EQ(d.round_off, 0.27);
    EXPECT_EQ(d.amount_in_words, "Rupees One Thousand One Hundred Sixty Two Only");
}

TEST(TaxCalculation, InterStateTwoLines) {
    Document d = two_line_doc("Karnataka ( 29 )");
    calculate(d, company("27"));

    EXPECT_EQ(d.items[0].igst_rate, 18);
    EXPECT_EQ(d.items[0].igst_amount, 162);
    EXPECT_EQ(d.items[0].total, 1062);
    EXPECT_EQ(d.items[1].igst_rate, 5);
    // 5 % of 94.99 is 4.7495, to paise 4.75. Rounded once instead of in two halves, it is one
    // paisa more than the 2.37 + 2.37 of the intra-state case, so the round-off below is 0.26 and
    // not 0.27.
    EXPECT_EQ(d.items[1].igst_amount, 4.75);
    EXPECT_NEAR(d.items[1].total, 99.74, 1e-9);
    // The other tax head must be reset to zero, not left at the 777 it started with.
    for (const DocumentItem& it : d.items) {
        EXPECT_EQ(it.cgst_rate, 0);
        EXPECT_EQ(it.cgst_amount, 0);
        EXPECT_EQ(it.sgst_rate, 0);
        EXPECT_EQ(it.sgst_amount, 0);
    }
    EXPECT_EQ(d.total_igst, 166.75);
    EXPECT_EQ(d.total_cgst, 0);
    EXPECT_EQ(d.total_sgst, 0);
    EXPECT_EQ(d.total_tax, 166.75);
    EXPECT_EQ(d.grand_total, 1162);
    EXPECT_EQ(d.round_off, 0.26);
}

TEST(TaxCalculation, StateCodeOfText) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"27AAPFU0939F1ZV", "27"},
        {"  29ABC  ", "29"},
        {"\xC2\xA0\xE3\x80\x80"
         "07XYZ",
         "07"},  // no-break and ideographic spaces trimmed
        {"Maharashtra ( 27 )", "27"},
        {"Delhi (07)", "07"},
        {"Karnataka (\xE2\x80\x83"
         "29\xE2\x80\x83)",
         "29"},  // em spaces inside the parentheses
        {"Goa (30) (31)", "30"},
        {")27(", ""},
        {"State (2)", ""},
        {"State (123)", ""},
        {"State (2 7)", ""},
        {"State (27", ""},
        {"ABC", ""},
        {"2", ""},
        {"", ""},
        {"\xD9\xA2\xD9\xA7XYZ", ""},  // Arabic-Indic digits are not ASCII digits
    };
    for (const Case& c : cases) EXPECT_EQ(state_code_of(c.text), c.code) << c.text;
}

// Which state the supply is in decides between CGST + SGST and IGST.
TEST(TaxCalculation, PlaceOfSupplyDecidesTheTaxHead) {
    struct Case {
        const char* company_code;
        const char* company_gstin;
        const char* place;
        const char* party_code;
        const char* party_gstin;
        const char* place_code;  // the state the supply is in
        bool inter;
    };
    const Case cases[] = {
        {"27", "", "Maharashtra ( 27 )", "", "", "27", false},
        {"27", "", "Karnataka ( 29 )", "", "", "29", true},
        {"27", "", "29-Karnataka", "", "", "29", true},
        // The place of supply outranks the buyer's own state and GSTIN.
        {"27", "", "Karnataka ( 29 )", "", "27AAAAA0000A1Z5", "29", true},
        {"27", "", "Maharashtra ( 27 )", "", "29AAAAA0000A1Z5", "27", false},
        {"27", "", "Maharashtra ( 27 )", "29", "", "27", false},
        {"27", "", "Karnataka ( 29 )", "", "ABC", "29", true},
        // A place without a code (a bare state name, blank) passes to the
        // sent state code, then to a GSTIN.
        {"27", "", "Karnataka", "29", "27AAAAA0000A1Z5", "29", true},
        {"27", "", "", "29", "", "29", true},
        {"27", "", "Karnataka", "", "29AAAAA0000A1Z5", "29", true},
        {"27", "", "", "",
         "\xC2\xA0"
         "29AAAAA0000A1Z5 ",
         "29", true},  // GSTIN typed with spaces
        // Text that only looks like a state code never decides.
        {"27", "", "", "", "URP", "", false},
        {"27", "", "", "", "29ABCDE1234F", "", false},      // state digits and a PAN
        {"27", "", "", "", "AAAAA0000A", "", false},        // a PAN
        {"27", "", "", "", "29aaaaa0000a1z5", "29", true},  // typed in lower case
        {"27", "", "", "", "29aaaaa0000a1z", "", false},    // ... and one short
        {"27", "", "", "", "29AAAAA0000A1Z", "", false},    // one short
        {"27", "", ") 29 (", "", "", "", false},
        {"27", "", "", " 27 ", "", "27", false},                       // a sent code, spaces around it
        {"27", "", "", "Maharashtra", "29AAAAA0000A1Z5", "29", true},  // not a code: the GSTIN decides
        // The company's state: its code as stored, else its GSTIN's.
        {"", "29AAAAA0000A1Z5", "Maharashtra ( 27 )", "", "", "27", true},
        {"", "", "Karnataka ( 29 )", "", "", "29", false},        // no company code
        {"", "GSTIN?", "Karnataka ( 29 )", "", "", "29", false},  // malformed company GSTIN
        {"27", "29AAAAA0000A1Z5", "", "29", "", "29", true},
        // An export is a supply out of the state: IGST.
        {"27", "", "Other Countries ( 96 )", "", "", "96", true},
        // Nothing names the place of supply: within the state.
        {"27", "", "", "", "", "", false},
        {"27", "", "Karnataka", "Karnataka", "URP", "", false},
        // Neither side is known.
        {"", "", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        Document d = doc_with(c.place, {});
        d.customer_state_code = c.party_code;
        d.customer_gstin = c.party_gstin;
        const std::string label = std::string(c.company_code) + "|" + c.company_gstin + "|" + c.place + "|" +
                                  c.party_code + "|" + c.party_gstin;
        EXPECT_EQ(place_of_supply_code(d), c.place_code) << label;
        EXPECT_EQ(is_inter_state(d, company(c.company_code, c.company_gstin)), c.inter) << label;
    }
}

// The rule itself, on two state codes, as the returns apply it.
TEST(TaxCalculation, InterStateWhenBothStatesKnownAndDifferent) {
    struct Case {
        const char* company_state;
        const char* place_state;
        bool inter;
    };
    const Case cases[] = {
        {"27", "29", true},  {"29", "27", true}, {"27", "96", true}, {"07", "97", true}, {"27", "27", false},
        {"96", "96", false}, {"27", "", false},  {"", "29", false},  {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_inter_state(c.company_state, c.place_state), c.inter) << c.company_state << "|" << c.place_state;
}

// A line's taxable value is quantity times price less the discount, and never below zero; a gross
// that is negative or not a number counts as zero.
TEST(TaxCalculation, LineArithmetic) {
    struct Case {
        const char* name;
        DocumentItem item;
        bool inter;
        double taxable, tax, total;  // tax: CGST (= SGST) or IGST
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the half-paisa rows, 50 % of 0.05 is 0.025, giving 0.03 IGST. Within the state, 100 % of
    // 0.01 splits into two halves of 0.005, each rounded up to 0.01, so the line total is 0.01 +
    // 0.01 + 0.01 = 0.03. The "Percentage" row takes 10 rupees off 1000, not 10 %, leaving 990.
    const Case cases[] = {
        {"negative qty", line(-1, 100, 0, "flat", 18), false, 0, 0, 0},
        {"zero price", line(5, 0, 0, "flat", 18), true, 0, 0, 0},
        {"flat discount above gross", line(1, 100, 150, "flat", 18), false, 0, 0, 0},
        {"percentage discount of 150", line(1, 100, 150, "percentage", 18), true, 0, 0, 0},
        {"capital P is rupees", line(1, 1000, 10, "Percentage", 18), true, 990, 178.2, 1168.2},
        {"unknown type is rupees", line(2, 50, 10, "", 0), false, 90, 0, 90},
        {"not-a-number gross", line(nan, 100, 0, "flat", 18), false, 0, 0, 0},
        {"half paisa rounds up (inter)", line(1, 0.05, 0, "flat", 50), true, 0.05, 0.03, 0.08},
        {"half paisa rounds up (intra)", line(1, 0.01, 0, "flat", 100), false, 0.01, 0.01, 0.03},
        {"fractional quantity", line(0.5, 3, 0, "flat", 12), true, 1.5, 0.18, 1.68},
    };
    for (const Case& c : cases) {
        // The place alone selects the tax head, because the company below is in state 27.
        Document d = doc_with(c.inter ? "Karnataka ( 29 )" : "Maharashtra ( 27 )", {c.item});
        calculate(d, company("27"));
        const DocumentItem& it = d.items[0];
        EXPECT_NEAR(it.taxable_value, c.taxable, 1e-9) << c.name;
        EXPECT_EQ(c.inter ? it.igst_amount : it.cgst_amount, c.tax) << c.name;
        if (!c.inter) {
            EXPECT_EQ(it.sgst_amount, c.tax) << c.name;
        }
        EXPECT_NEAR(it.total, c.total, 1e-9) << c.name;
    }
}

// Only taxable lines bear tax; an export under bond keeps its rate but no tax.
TEST(TaxCalculation, SupplyKindsAndExports) {
    struct Case {
        const char* name;
        const char* kind;
        double rate;
        const char* place;
        const char* export_type;
        // The rate left on the line after the computation: an exempt, nil or non-GST line has its
        // rate set to 0, while an export under bond still shows 18 beside a tax of 0.
        double kept_rate, tax;  // IGST, or CGST (= SGST) within the state
    };
    // WOPAY takes effect only together with place code 96; on a sale to Karnataka the same value
    // leaves the tax of 18 in place.
    const Case cases[] = {
        {"exempt at 5 %", "exempt", 5, "Maharashtra ( 27 )", "", 0, 0},
        {"nil rated at 18 %", "nil", 18, "Karnataka ( 29 )", "", 0, 0},
        {"non-GST", "non_gst", 12, "Maharashtra ( 27 )", "", 0, 0},
        {"taxable at 0 %", "taxable", 0, "Maharashtra ( 27 )", "", 0, 0},
        {"unknown kind decides by the rate", "other", 18, "Karnataka ( 29 )", "", 18, 18},
        {"export with IGST", "", 18, "Other Countries ( 96 )", "WPAY", 18, 18},
        {"export under bond", "", 18, "Other Countries ( 96 )", "WOPAY", 18, 0},
        {"WOPAY on a home sale is ignored", "", 18, "Karnataka ( 29 )", "WOPAY", 18, 18},
    };
    for (const Case& c : cases) {
        // One unit at 100 rupees, so the expected tax equals the rate.
        DocumentItem it = line(1, 100, 0, "flat", c.rate);
        it.supply_kind = c.kind;
        Document d = doc_with(c.place, {it});
        d.export_type = c.export_type;
        calculate(d, company("27"));
        const DocumentItem& got = d.items[0];
        EXPECT_EQ(got.tax_rate, c.kept_rate) << c.name;
        EXPECT_EQ(std::string(c.place) == "Maharashtra ( 27 )" ? got.cgst_amount : got.igst_amount, c.tax) << c.name;
        EXPECT_EQ(d.total_tax, std::string(c.place) == "Maharashtra ( 27 )" ? 2 * c.tax : c.tax) << c.name;
    }
}

TEST(TaxCalculation, RoundingHelpersHalvesAwayFromZero) {
    EXPECT_EQ(round_whole(2.5), 3);
    EXPECT_EQ(round_whole(-2.5), -3);
    EXPECT_EQ(round_whole(0.5), 1);
    // The nearest double below 2.5. It must not be taken for a half and go up to 3.
    EXPECT_EQ(round_whole(2.4999999999999996), 2);
    // 0.125 is exact in binary, so this is a true half, with no help from the decimal reading.
    EXPECT_EQ(round_paise(0.125), 0.13);
    EXPECT_EQ(round_paise(-0.125), -0.13);
    // The subtraction leaves a value slightly off 0.27 in binary; rounding restores the clean
    // figure, as round_off needs.
    EXPECT_EQ(round_paise(1162.0 - 1161.73), 0.27);
    // The decimal typed, not the binary value just below it.
    EXPECT_EQ(round_paise(1.005), 1.01);
    EXPECT_EQ(round_paise(-1.005), -1.01);
    // The largest double below one half. Adding 0.5 and cutting off the fraction would give 1,
    // because that sum itself rounds up to 1.0.
    EXPECT_EQ(round_whole(0.49999999999999994), 0);
}

TEST(TaxCalculation, GrandTotalRoundOff) {
    struct Case {
        double price, grand, round_off;
    };
    // One untaxed line, so the pre-total is the price.
    const Case cases[] = {{100.5, 101, 0.5}, {1162.26, 1162, -0.26}, {99.49, 99, -0.49}, {7, 7, 0}};
    for (const Case& c : cases) {
        Document d = doc_with("", {line(1, c.price, 0, "flat", 0)});
        calculate(d, company("27"));
        EXPECT_EQ(d.grand_total, c.grand) << c.price;
        EXPECT_EQ(d.round_off, c.round_off) << c.price;
    }
}

// Rounding works on the amounts as typed, halves away from zero, as with a
// calculator. Each row is one document; "tax" is the CGST (= SGST) total of
// an intra-state document or the IGST total of an inter-state one.
TEST(TaxCalculation, ExactPaise) {
    struct Case {
        const char* name;
        std::vector<DocumentItem> lines;
        bool inter;
        double taxable, tax, grand, round_off;
    };
    const Case cases[] = {
        {"18 % of 100.75 is 18.135", {line(1, 100.75, 0, "flat", 18)}, true, 100.75, 18.14, 119, 0.11},
        {"2.5 x 33.33 is 83.325", {line(2.5, 33.33, 0, "flat", 0)}, true, 83.33, 0, 83, -0.33},
        {"9 % of 2.50 is 0.225", {line(1, 2.5, 0, "flat", 18)}, false, 2.5, 0.23, 3, 0.04},
        {"2.5 % of 94.99 is 2.37475", {line(1, 94.99, 0, "flat", 5)}, false, 94.99, 2.37, 100, 0.27},
        {"a price of 1.005", {line(1, 1.005, 0, "flat", 0)}, true, 1.01, 0, 1, -0.01},
        // 15.885 prints as 15.89, and 40 % of that is 6.356.
        {"10 % off 17.65 at 40 %", {line(1, 17.65, 10, "percentage", 40)}, true, 15.89, 6.36, 22, -0.25},
        {"1.25 off 0.5 x 88.35, 20 % of 42.925", {line(0.5, 88.35, 1.25, "flat", 40)}, false, 42.93, 8.59, 60, -0.11},
        {"0.25 % after 10 % off 138.85", {line(1, 138.85, 10, "percentage", 0.25)}, true, 124.97, 0.31, 125, -0.28},
        {"3 % of 3 x 199.5 is 17.955", {line(3, 199.5, 0, "flat", 3)}, true, 598.5, 17.96, 616, -0.46},
        // Each line's taxable value is rounded to paise, as printed, before the sum.
        {"two lines of 83.325",
         {line(2.5, 33.33, 0, "flat", 0), line(2.5, 33.33, 0, "flat", 0)},
         true,
         166.66,
         0,
         167,
         0.34},
        {"1 x 15.495 at 18 % within the state", {line(1, 15.495, 0, "flat", 18)}, false, 15.5, 1.4, 18, -0.3},
        {"1.5 x 45.13 at 18 %", {line(1.5, 45.13, 0, "flat", 18)}, true, 67.7, 12.19, 80, 0.11},
        // Taxes are rounded per line before they are added up.
        {"two lines of 0.225 tax", {line(1, 2.5, 0, "flat", 18), line(1, 2.5, 0, "flat", 18)}, false, 5, 0.46, 6, 0.08},
    };
    for (const Case& c : cases) {
        Document d = doc_with(c.inter ? "Karnataka ( 29 )" : "Maharashtra ( 27 )", c.lines);
        calculate(d, company("27"));
        EXPECT_EQ(d.total_taxable, c.taxable) << c.name;
        EXPECT_EQ(c.inter ? d.total_igst : d.total_cgst, c.tax) << c.name;
        EXPECT_EQ(c.inter ? d.total_cgst + d.total_sgst : d.total_igst, 0) << c.name;
        if (!c.inter) {
            EXPECT_EQ(d.total_sgst, c.tax) << c.name;
        }
        EXPECT_EQ(d.total_tax, c.inter ? c.tax : round_paise(2 * c.tax)) << c.name;
        EXPECT_EQ(d.grand_total, c.grand) << c.name;
        EXPECT_EQ(d.round_off, c.round_off) << c.name;
    }
}

// Under reverse charge the buyer pays the tax to the government: the tax is
// still computed and shown, but the amount due is the taxable total.
TEST(TaxCalculation, ReverseCharge) {
    struct Case {
        const char* name;
        const char* place;
        std::vector<DocumentItem> lines;
        bool reverse;
        double total_tax, grand, round_off;
        const char* words;
    };
    const Case cases[] = {
        {"intra-state", "Maharashtra ( 27 )", two_line_doc("").items, true, 166.74, 995, 0.01,
         "Rupees Nine Hundred Ninety Five Only"},
        {"inter-state", "Karnataka ( 29 )", two_line_doc("").items, true, 166.75, 995, 0.01,
         "Rupees Nine Hundred Ninety Five Only"},
        {"forward charge", "Karnataka ( 29 )", two_line_doc("").items, false, 166.75, 1162, 0.26,
         "Rupees One Thousand One Hundred Sixty Two Only"},
        {"half rupee rounds up",
         "Karnataka ( 29 )",
         {line(1, 100.5, 0, "flat", 18)},
         true,
         18.09,
         101,
         0.5,
         "Rupees One Hundred One Only"},
        {"rounded down",
         "Maharashtra ( 27 )",
         {line(2.5, 33.33, 0, "flat", 5)},
         true,
         4.16,
         83,
         -0.33,
         "Rupees Eighty Three Only"},
        {"no lines", "Karnataka ( 29 )", {}, true, 0, 0, 0, "Rupees Zero Only"},
    };
    for (const Case& c : cases) {
        Document d = doc_with(c.place, c.lines);
        d.reverse_charge = c.reverse;
        calculate(d, company("27"));
        EXPECT_EQ(d.total_tax, c.total_tax) << c.name;
        EXPECT_EQ(d.total_cgst + d.total_sgst + d.total_igst, c.total_tax) << c.name;
        EXPECT_EQ(d.grand_total, c.grand) << c.name;
        EXPECT_EQ(d.round_off, c.round_off) << c.name;
        EXPECT_EQ(d.amount_in_words, c.words) << c.name;
    }

    // Line taxes are the same either way.
    Document forward = two_line_doc("Maharashtra ( 27 )");
    Document reverse = forward;
    reverse.reverse_charge = true;
    calculate(forward, company("27"));
    calculate(reverse, company("27"));
    EXPECT_EQ(reverse.items, forward.items);
    EXPECT_EQ(reverse.items[1].cgst_amount, 2.37);
}

TEST(TaxCalculation, DocumentWithoutLinesIsZero) {
    Document d = doc_with("Karnataka ( 29 )", {});
    d.doc_type = "quotation";
    d.payment_received = 500;  // has no effect outside payments
    calculate(d, company("27"));
    for (double v :
         {d.total_taxable, d.total_cgst, d.total_sgst, d.total_igst, d.total_tax, d.round_off, d.grand_total})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(d.amount_in_words, "Rupees Zero Only");
}

TEST(TaxCalculation, PaymentsKeepTheirAmount) {
    struct Case {
        const char* type;
        double received, amount;
        const char* words;
    };
    const Case cases[] = {
        {"inward_payment", 1234.5, 1234.5, "Rupees One Thousand Two Hundred Thirty Four and Fifty Paise Only"},
        {"outward_payment", 99.999, 100, "Rupees One Hundred Only"},
        {"inward_payment", 0, 0, "Rupees Zero Only"},
    };
    for (const Case& c : cases) {
        Document d = doc_with("Karnataka ( 29 )", {line(1, 10, 0, "flat", 18)});
        d.doc_type = c.type;
        d.payment_received = c.received;
        calculate(d, company("27"));
        EXPECT_TRUE(d.items.empty()) << c.type;
        EXPECT_EQ(d.total_taxable, c.amount) << c.type;
        EXPECT_EQ(d.grand_total, c.amount) << c.type;
        EXPECT_EQ(d.payment_received, c.received) << c.type;
        for (double v : {d.total_cgst, d.total_sgst, d.total_igst, d.total_tax, d.round_off}) EXPECT_EQ(v, 0) << c.type;
        EXPECT_EQ(d.amount_in_words, c.words) << c.type;
    }

    // Type identifiers are exact: a differently written payment is computed from its lines.
    Document d = doc_with("", {line(1, 10, 0, "flat", 0)});
    d.doc_type = "Inward_Payment";
    d.payment_received = 500;
    calculate(d, company("27"));
    EXPECT_EQ(d.grand_total, 10);
}

TEST(TaxCalculation, HugeAmountsBecomeNonFinite) {
    // 1e300 x 1e300 is beyond the range of a double and becomes infinity. The grand total must
    // stay non-finite, so that a caller can detect the overflow, and not turn into an
    // ordinary-looking figure.
    Document d = doc_with("", {line(1e300, 1e300, 0, "flat", 18)});
    calculate(d, company("27"));
    EXPECT_FALSE(std::isfinite(d.grand_total));
}

}  // namespace
}  // namespace cq

namespace cq {
namespace {

std::string gstin_of(std::string first14) { return first14 + gstin_check_character(first14); }

// A purchase is taxed by where its supplier is: the supplier's state (its
// GSTIN's, else its state code) against the place of supply. The company is
// in Maharashtra (27); 26,104.78 at 18 % is IGST 4,698.86 or CGST and SGST
// 2,349.43 each.
TEST(TaxCalculation, PurchaseTaxedBySupplierState) {
    const std::string gujarat = gstin_of("24AAACG1234A1Z"), maharashtra = gstin_of("27AAACM1234A1Z");
    struct Case {
        const char* name;
        const char* type;
        std::string gstin;
        const char* party_code;
        const char* place;
        const char* override_type;
        const char* supplier_state;  // supply_states: the supplier's and the place's
        const char* place_state;
        bool inter;
        const char* party_state = "";  // customer_state
    };
    const Case cases[] = {
        {"supplier in our state", "purchase_invoice", maharashtra, "", "Maharashtra ( 27 )", "", "27", "27", false},
        {"supplier in another state, goods to us", "purchase_invoice", gujarat, "", "Maharashtra ( 27 )", "", "24",
         "27", true},
        {"a hotel stay in the supplier's state", "purchase_invoice", gujarat, "", "Gujarat ( 24 )", "", "24", "24",
         false},
        {"the hotel entered with our state, as charged", "purchase_invoice", gujarat, "", "Maharashtra ( 27 )", "intra",
         "24", "27", false},
        {"IGST charged by a supplier of our state", "purchase_invoice", maharashtra, "", "Maharashtra ( 27 )", "inter",
         "27", "27", true},
        {"no GSTIN, the supplier's state code", "purchase_invoice", "", "24", "Maharashtra ( 27 )", "", "24", "27",
         true},
        {"the GSTIN outranks the state code", "purchase_invoice", maharashtra, "24", "Maharashtra ( 27 )", "", "27",
         "27", false},
        {"no GSTIN nor code, the supplier's state entry", "purchase_invoice", "", "", "Maharashtra ( 27 )", "", "24",
         "27", true, "Gujarat ( 24 )"},
        {"neither GSTIN nor state code", "purchase_invoice", "URP", "", "Maharashtra ( 27 )", "", "", "27", false},
        {"no place of supply: our own state", "purchase_invoice", gujarat, "", "", "", "24", "27", true},
        {"a purchase order alike", "purchase_order", gujarat, "", "Maharashtra ( 27 )", "", "24", "27", true},
        // Notes our suppliers issue to us follow their bills: the supplier's state decides.
        {"a supplier's debit note from Gujarat", "supplier_debit_note", gujarat, "", "Maharashtra ( 27 )", "", "24",
         "27", true},
        {"a supplier's credit note from Gujarat", "supplier_credit_note", gujarat, "", "Maharashtra ( 27 )", "", "24",
         "27", true},
        {"a supplier's debit note from our state", "supplier_debit_note", maharashtra, "", "Maharashtra ( 27 )", "",
         "27", "27", false},
        {"a self-invoice for an unregistered supplier of Gujarat", "self_invoice", "", "24", "Maharashtra ( 27 )", "",
         "24", "27", true},
        // Our own debit note is a sale's: our state against its place of supply.
        {"our debit note to a Gujarat buyer in our state", "debit_note", gujarat, "", "Maharashtra ( 27 )", "", "27",
         "27", false},
        // A sale is ours: our state against the place of supply, whatever the party's GSTIN.
        {"a sale to a Gujarat buyer in our state", "sale_invoice", gujarat, "", "Maharashtra ( 27 )", "", "27", "27",
         false},
        {"an override is not taken on a sale", "sale_invoice", maharashtra, "", "Maharashtra ( 27 )", "inter", "27",
         "27", false},
    };
    for (const Case& c : cases) {
        Document d = doc_with(c.place, {line(1, 26104.78, 0, "flat", 18)});
        d.doc_type = c.type;
        d.customer_gstin = c.gstin;
        d.customer_state_code = c.party_code;
        d.customer_state = c.party_state;
        d.tax_type_override = c.override_type;
        const SupplyStates states = supply_states(d, company("27"));
        EXPECT_EQ(states.supplier, c.supplier_state) << c.name;
        EXPECT_EQ(states.place, c.place_state) << c.name;
        EXPECT_EQ(is_inter_state(d, company("27")), c.inter) << c.name;

        calculate(d, company("27"));
        EXPECT_EQ(d.total_igst, c.inter ? 4698.86 : 0) << c.name;
        EXPECT_EQ(d.total_cgst, c.inter ? 0 : 2349.43) << c.name;
        EXPECT_EQ(d.total_sgst, c.inter ? 0 : 2349.43) << c.name;
        EXPECT_EQ(d.items[0].igst_rate, c.inter ? 18 : 0) << c.name;
        EXPECT_EQ(d.grand_total, 30804) << c.name;  // 30,803.64 either way
        EXPECT_EQ(d.round_off, 0.36) << c.name;
        EXPECT_EQ(stored_inter_state(d), std::optional<bool>(c.inter)) << c.name;
    }
}

// A sale to an SEZ unit or developer is inter-state wherever it is, and
// zero-rated: IGST with payment, none under letter of undertaking. A deemed
// export is taxed as any sale. The company is in Maharashtra (27).
TEST(TaxCalculation, SezSuppliesAndDeemedExports) {
    struct Case {
        const char* name;
        const char* kind;
        const char* place;
        const char* export_type;
        double igst, cgst, cess;  // 1,000 at 18 % with 12 % cess
    };
    const Case cases[] = {
        {"SEZ in our state, with payment", "sez", "Maharashtra ( 27 )", "WPAY", 180, 0, 120},
        {"SEZ with no export type: with payment", "sez", "Maharashtra ( 27 )", "", 180, 0, 120},
        {"SEZ in another state, under LUT", "sez", "Karnataka ( 29 )", "WOPAY", 0, 0, 0},
        {"SEZ in our state, under LUT", "sez", "Maharashtra ( 27 )", "WOPAY", 0, 0, 0},
        {"deemed export within the state", "deemed_export", "Maharashtra ( 27 )", "", 0, 90, 120},
        {"deemed export to another state", "deemed_export", "Karnataka ( 29 )", "", 180, 0, 120},
        {"an unknown kind is a regular buyer", "eou", "Maharashtra ( 27 )", "WOPAY", 0, 90, 120},
    };
    for (const Case& c : cases) {
        DocumentItem it = line(1, 1000, 0, "flat", 18);
        it.cess_rate = 12;
        Document d = doc_with(c.place, {it});
        d.customer_kind = c.kind;
        d.export_type = c.export_type;
        calculate(d, company("27"));
        EXPECT_EQ(d.items[0].tax_rate, 18) << c.name;  // the rate is kept under LUT
        EXPECT_EQ(d.total_igst, c.igst) << c.name;
        EXPECT_EQ(d.total_cgst, c.cgst) << c.name;
        EXPECT_EQ(d.total_sgst, c.cgst) << c.name;
        EXPECT_EQ(d.total_cess, c.cess) << c.name;
        EXPECT_EQ(d.grand_total, 1000 + c.igst + 2 * c.cgst + c.cess) << c.name;
    }
    // The buyer's kind is a buyer's: on a purchase it changes nothing.
    Document bill = doc_with("Maharashtra ( 27 )", {line(1, 1000, 0, "flat", 18)});
    bill.doc_type = "purchase_invoice";
    bill.customer_kind = "sez";
    EXPECT_FALSE(is_sez_supply(bill));
    EXPECT_FALSE(is_inter_state(bill, company("27")));
}

// Compensation cess: its percentage of the line's taxable value plus its
// amount per unit times the quantity, rounded to paise per line as the other
// heads are, in the line's total, the document's total_cess, total_tax and
// grand total.
TEST(TaxCalculation, CessOnALine) {
    struct Case {
        const char* name;
        double qty, price, rate, cess_rate, cess_per_unit;
        const char* kind;
        const char* place;
        const char* export_type;
        double cess, line_total, total_tax, grand;
    };
    const Case cases[] = {
        // 3,000 of an aerated drink at 28 % with 12 % cess: 840 + 360.
        {"ad valorem, within the state", 1, 3000, 28, 12, 0, "", "Maharashtra ( 27 )", "", 360, 4200, 1200, 4200},
        {"ad valorem, inter-state", 1, 3000, 28, 12, 0, "", "Karnataka ( 29 )", "", 360, 4200, 1200, 4200},
        // 2.5 tonnes of coal at 3,000 and 5 % with 400 a tonne: 375 + 1,000.
        {"per unit", 2.5, 3000, 5, 0, 400, "", "Karnataka ( 29 )", "", 1000, 8875, 1375, 8875},
        // 5 % of 100.75 is 5.0375, and 0.125 for the unit: 5.1625 rounds once, to 5.16.
        {"both, rounded once", 1, 100.75, 0, 5, 0.125, "taxable", "Karnataka ( 29 )", "", 5.16, 105.91, 5.16, 106},
        {"half a paisa rounds up", 1, 0.1, 0, 5, 0, "taxable", "Karnataka ( 29 )", "", 0.01, 0.11, 0.01, 0},
        {"an exempt line bears none", 1, 3000, 0, 12, 400, "exempt", "Maharashtra ( 27 )", "", 0, 3000, 0, 3000},
        {"an export under LUT bears none", 1, 3000, 28, 12, 400, "", "Other Countries ( 96 )", "WOPAY", 0, 3000, 0,
         3000},
        {"an export with payment bears it", 1, 3000, 28, 12, 0, "", "Other Countries ( 96 )", "WPAY", 360, 4200, 1200,
         4200},
    };
    for (const Case& c : cases) {
        DocumentItem it = line(c.qty, c.price, 0, "flat", c.rate);
        it.cess_rate = c.cess_rate;
        it.cess_per_unit = c.cess_per_unit;
        it.cess_amount = 777;  // stale
        it.supply_kind = c.kind;
        Document d = doc_with(c.place, {it});
        d.export_type = c.export_type;
        d.total_cess = 777;
        calculate(d, company("27"));
        EXPECT_EQ(d.items[0].cess_amount, c.cess) << c.name;
        EXPECT_EQ(d.items[0].total, c.line_total) << c.name;
        EXPECT_EQ(d.total_cess, c.cess) << c.name;
        EXPECT_EQ(d.total_tax, c.total_tax) << c.name;
        EXPECT_EQ(d.grand_total, c.grand) << c.name;
        // A line that bears no cess keeps no cess rate either, as it keeps no tax rate.
        if (std::string_view(c.kind) == "exempt") {
            EXPECT_EQ(d.items[0].cess_rate, 0) << c.name;
            EXPECT_EQ(d.items[0].cess_per_unit, 0) << c.name;
        }
    }

    // Each line's cess is rounded before the lines are added up: 0.225 twice is 0.46.
    DocumentItem a = line(1, 2.5, 0, "flat", 0);
    a.supply_kind = "taxable";
    a.cess_rate = 9;
    Document two = doc_with("Karnataka ( 29 )", {a, a});
    calculate(two, company("27"));
    EXPECT_EQ(two.total_cess, 0.46);

    // Under reverse charge the buyer pays the cess too: the amount due is the taxable total.
    DocumentItem drink = line(1, 3000, 0, "flat", 28);
    drink.cess_rate = 12;
    Document reverse = doc_with("Maharashtra ( 27 )", {drink});
    reverse.reverse_charge = true;
    calculate(reverse, company("27"));
    EXPECT_EQ(reverse.total_cess, 360);
    EXPECT_EQ(reverse.grand_total, 3000);
}

}  // namespace
}  // namespace cq
