#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "books/product_codes.hpp"
#include "gst_engine/barcode.hpp"

namespace cq {
namespace {

TEST(Barcode, ChecksTheCheckDigitOfEachNumericSymbologyAndTakesOtherCodesAsText) {
    const struct {
        const char* code;
        bool valid;
        BarcodeKind kind;
        const char* message_part;  // of the refusal
    } cases[] = {
        {"8901234567890", true, BarcodeKind::ean13, ""},
        {"8901234567891", false, BarcodeKind::ean13, "not a valid EAN-13: its last digit should be 0, not 1"},
        {"4006381333931", true, BarcodeKind::ean13, ""},
        {"96385074", true, BarcodeKind::ean8, ""},
        {"96385075", false, BarcodeKind::ean8, "not a valid EAN-8: its last digit should be 4, not 5"},
        {"036000291452", true, BarcodeKind::upca, ""},
        {"036000291453", false, BarcodeKind::upca, "not a valid UPC-A: its last digit should be 2, not 3"},
        // A UPC-E as scanners send it (8 digits), whose check digit is that
        // of the UPC-A it stands for, not of an EAN-8.
        {"04252614", true, BarcodeKind::upce, ""},
        {"04252615", false, BarcodeKind::ean8, "not a valid EAN-8"},
        // A number of another length, or letters, is text (Code 128).
        {"1234567", true, BarcodeKind::text, ""},
        {"12345678901234", true, BarcodeKind::text, ""},
        {"SKU-00042", true, BarcodeKind::text, ""},
        {"", true, BarcodeKind::text, ""},
        {"AB 12", false, BarcodeKind::text, "no blanks or control characters"},
        {"AB\t12", false, BarcodeKind::text, "no blanks or control characters"},
        {"0123456789012345678901234567890123456789012345678", false, BarcodeKind::text, "at most 48 characters"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> problem = barcode_problem(c.code);
        EXPECT_EQ(!problem.has_value(), c.valid) << c.code << ": " << problem.value_or("");
        if (problem) EXPECT_NE(problem->find(c.message_part), std::string::npos) << *problem;
        if (c.valid && *c.code) EXPECT_EQ(barcode_kind(c.code), c.kind) << c.code;
    }
}

TEST(Barcode, AUpcAIsKeptAsTheEan13OfTheSamePack) {
    EXPECT_EQ(barcode_key("036000291452"), "0036000291452");
    EXPECT_EQ(barcode_key("0036000291452"), "0036000291452");
    EXPECT_EQ(barcode_key("96385074"), "96385074");
    EXPECT_EQ(barcode_key("SKU-00042"), "SKU-00042");
}

TEST(Barcode, IsDrawnByLibzintInTheAskedSize) {
    const std::string svg = barcode_svg("8901234567890", 38, 21);
    EXPECT_NE(svg.find("width=\"38mm\" height=\"21mm\""), std::string::npos) << svg.substr(0, 200);
    EXPECT_NE(svg.find("<rect x="), std::string::npos);
    // The digits printed under the bars.
    EXPECT_NE(svg.find(">8<"), std::string::npos) << svg;
    // More than a Code 128 symbol holds.
    EXPECT_THROW(barcode_svg(std::string(200, 'A'), 38, 21), std::invalid_argument);
}

Product product_with(std::string id, std::string code) {
    Product p = record_defaults<Product>();
    p.id = std::move(id);
    p.name = p.id;
    p.barcode = std::move(code);
    return p;
}

TEST(ProductCodeIndex, FindsByCodeAndIsRebuiltOnlyWhenACodeChanges) {
    AppData d = new_store();
    d.products = {product_with("prod-a", "8901234567890"), product_with("prod-b", ""),
                  product_with("prod-c", "036000291452")};
    ProductCodeIndex index(d);
    EXPECT_EQ(index.rebuilds(), 1u);
    ASSERT_NE(product_by_barcode(d, index, "8901234567890"), nullptr);
    EXPECT_EQ(product_by_barcode(d, index, " 8901234567890\r\n")->id, "prod-a");
    // Scanned as the EAN-13 of the UPC-A pack.
    ASSERT_NE(product_by_barcode(d, index, "0036000291452"), nullptr);
    EXPECT_EQ(product_by_barcode(d, index, "0036000291452")->id, "prod-c");
    EXPECT_EQ(product_by_barcode(d, index, ""), nullptr);
    EXPECT_EQ(product_by_barcode(d, index, "8901234567891"), nullptr);

    d.products[1].current_stock = 5;  // a stock move: no code changed
    index.update(d);
    EXPECT_EQ(index.rebuilds(), 1u);

    d.products.erase(d.products.begin());  // positions move up
    index.update(d);
    EXPECT_EQ(index.rebuilds(), 2u);
    EXPECT_EQ(product_by_barcode(d, index, "8901234567890"), nullptr);
    EXPECT_EQ(product_by_barcode(d, index, "036000291452")->id, "prod-c");

    d.products[0].barcode = "96385074";
    index.update(d);
    EXPECT_EQ(product_by_barcode(d, index, "96385074")->id, "prod-b");
    EXPECT_EQ(product_holding_barcode(d, "96385074", "prod-b"), nullptr);
    EXPECT_EQ(product_holding_barcode(d, "0036000291452", "prod-x")->id, "prod-c");
}

}  // namespace
}  // namespace cq
