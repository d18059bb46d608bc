// The tax fields of a document as the save takes them: the tax type a
// supplier charged, the supplier's own figures beside the computed ones, and
// the buyer's kind; and the cess of lines and products.
#include <gtest/gtest.h>

#include "gst_engine/document_checks.hpp"
#include "gst_engine/tax.hpp"

namespace cq {
namespace {

Profile maharashtra() {
    Profile p = record_defaults<Profile>();
    p.state_code = "27";
    return p;
}

// A Gujarat supplier's bill to us in Maharashtra: 26,104.78 at 18 %, CGST and
// SGST 2,349.43 each when entered as charged within the state, else IGST
// 4,698.86.
Document bill(const char* override_type = "") {
    Document d = record_defaults<Document>();
    d.doc_type = "purchase_invoice";
    d.customer_gstin = "24AAACG1234A1ZK";
    d.place_of_supply = "Maharashtra ( 27 )";
    d.tax_type_override = override_type;
    DocumentItem it = record_defaults<DocumentItem>();
    it.qty = 1;
    it.price = 26104.78;
    it.discount_type = "flat";
    it.tax_rate = 18;
    d.items = {it};
    return d;
}

// The supplier's own figures are kept when they are the computed ones but
// for rounding: at most 1.00 a head, either way; a head the bill does not
// bear stays at 0. The grand total is what the supplier billed.
TEST(BilledTax, KeptWithinRoundingRefusedBeyond) {
    struct Case {
        const char* name;
        const char* override_type;
        double igst, cgst, sgst, cess;
        bool taken;
        double grand;  // when taken
    };
    const Case cases[] = {
        {"CGST and SGST rounded to rupees", "intra", 0, 2349, 2349, 0, true, 30803},
        {"exactly one rupee more", "intra", 0, 2350.43, 2350.43, 0, true, 30806},
        {"exactly one rupee less", "intra", 0, 2348.43, 2348.43, 0, true, 30802},
        {"IGST rounded up", "", 4699, 0, 0, 0, true, 30804},
        {"a paisa beyond a rupee", "intra", 0, 2350.44, 2349.43, 0, false, 0},
        {"SGST far off", "intra", 0, 2349.43, 2400, 0, false, 0},
        {"IGST on a bill within the state", "intra", 4698.86, 0, 0, 0, false, 0},
        {"CGST on an inter-state bill", "", 4698.86, 0.5, 0, 0, false, 0},
        {"cess on a bill without cess", "", 4698.86, 0, 0, 0.5, false, 0},
        {"IGST left out of an inter-state bill", "", 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        Document d = bill(c.override_type);
        d.billed_tax = true;
        std::tie(d.billed_igst, d.billed_cgst, d.billed_sgst, d.billed_cess) = std::tie(c.igst, c.cgst, c.sgst, c.cess);
        ASSERT_EQ(tax_field_problem(d), std::nullopt) << c.name;
        calculate(d, maharashtra());
        const std::optional<std::string> problem = billed_tax_problem(d);
        EXPECT_EQ(!problem.has_value(), c.taken) << c.name << ": " << problem.value_or("");
        // The computed figures stand beside the billed ones.
        const bool inter = std::string_view(c.override_type).empty();
        EXPECT_EQ(d.total_igst, inter ? 4698.86 : 0) << c.name;
        EXPECT_EQ(d.total_cgst, inter ? 0 : 2349.43) << c.name;
        EXPECT_EQ(d.total_tax, 4698.86) << c.name;
        if (c.taken) {
            EXPECT_EQ(d.grand_total, c.grand) << c.name;
        }
    }

    // Without the switch the figures are not the bill's: the computed ones count.
    Document d = bill("intra");
    d.billed_cgst = d.billed_sgst = 2000;
    calculate(d, maharashtra());
    EXPECT_EQ(billed_tax_problem(d), std::nullopt);
    EXPECT_EQ(d.grand_total, 30804);

    // The messages say which head and by how much.
    Document far = bill("intra");
    far.billed_tax = true;
    far.billed_cgst = 2351;
    far.billed_sgst = 2349.43;
    calculate(far, maharashtra());
    EXPECT_EQ(billed_tax_problem(far),
              "billed CGST 2351.00 differs from the computed 2349.43 by more than 1.00: a bill may differ by its "
              "rounding only");

    // Billed figures are kept in paise.
    Document paise = bill();
    paise.billed_tax = true;
    paise.billed_igst = 4698.855;
    calculate(paise, maharashtra());
    EXPECT_EQ(paise.billed_igst, 4698.86);
    EXPECT_EQ(billed_tax_problem(paise), std::nullopt);
}

TEST(TaxFields, RefusedValues) {
    struct Case {
        const char* name;
        const char* type;
        const char* override_type;
        const char* kind;
        const char* export_type;
        bool billed;
        double billed_cgst;
        const char* problem;  // "" when taken
    };
    const Case cases[] = {
        {"a purchase as charged", "purchase_invoice", "intra", "", "", true, 10, ""},
        {"a purchase order as charged", "purchase_order", "inter", "", "", false, 0, ""},
        {"an SEZ sale under LUT", "sale_invoice", "", "sez", "WOPAY", false, 0, ""},
        {"a credit note to an SEZ", "credit_note", "", "sez", "WPAY", false, 0, ""},
        {"a deemed export", "sale_invoice", "", "deemed_export", "", false, 0, ""},
        {"an unknown tax type", "purchase_invoice", "IGST", "", "", false, 0,
         "tax_type_override must be \"\", \"intra\" or \"inter\", not \"IGST\""},
        {"a tax type on a sale", "sale_invoice", "inter", "", "", false, 0,
         "tax_type_override is for a supplier's bill: a sale is taxed by its place of supply"},
        {"an unknown buyer kind", "sale_invoice", "", "SEZ", "", false, 0,
         "customer_kind must be \"\", \"sez\" or \"deemed_export\", not \"SEZ\""},
        {"a buyer kind on a purchase", "purchase_invoice", "", "sez", "", false, 0,
         "customer_kind is for a buyer of ours, not a supplier"},
        {"a deemed export under LUT", "sale_invoice", "", "deemed_export", "WOPAY", false, 0,
         "A deemed export bears its tax: export_type WOPAY is for exports and SEZ supplies"},
        {"billed figures on a sale", "sale_invoice", "", "", "", true, 10, "billed_tax is for a supplier's bill"},
        {"a negative billed figure", "purchase_invoice", "", "", "", true, -1, "billed_cgst must not be negative"},
    };
    for (const Case& c : cases) {
        Document d = bill(c.override_type);
        d.doc_type = c.type;
        d.customer_kind = c.kind;
        d.export_type = c.export_type;
        d.billed_tax = c.billed;
        d.billed_cgst = c.billed_cgst;
        EXPECT_EQ(tax_field_problem(d).value_or(""), c.problem) << c.name;
    }
}

TEST(TaxFields, CessOfLinesAndProducts) {
    struct Case {
        double rate, per_unit;
        const char* problem;
    };
    const Case cases[] = {
        {12, 0, ""},
        {290, 4170, ""},
        {1000, 0, ""},
        {1000.5, 0, "cess_rate must be between 0 and 1000"},
        {-1, 0, "cess_rate must be between 0 and 1000"},
        {0, -0.01, "cess_per_unit must not be negative"},
    };
    for (const Case& c : cases) {
        Document d = bill();
        d.items[0].cess_rate = c.rate;
        d.items[0].cess_per_unit = c.per_unit;
        const std::string want = *c.problem ? std::string("Line 1: ") + c.problem : "";
        EXPECT_EQ(line_problem(d).value_or(""), want) << c.rate << " " << c.per_unit;

        Product p = record_defaults<Product>();
        p.cess_rate = c.rate;
        p.cess_per_unit = c.per_unit;
        EXPECT_EQ(product_problem(p).value_or(""), c.problem) << c.rate << " " << c.per_unit;
    }

    Party sez = record_defaults<Party>();
    for (const char* kind : {"", "sez", "deemed_export"}) {
        sez.buyer_kind = kind;
        EXPECT_EQ(party_problem(sez), std::nullopt) << kind;
    }
    sez.buyer_kind = "export";
    EXPECT_EQ(party_problem(sez), "buyer_kind must be \"\", \"sez\" or \"deemed_export\", not \"export\"");
}

}  // namespace
}  // namespace cq
