// The shop counter's endpoints: products saved with barcodes (refusals and
// the lookup a scan makes), barcodes drawn for labels and read back by an
// independent decoder, price lists and the receipt format, bills on hold.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "api/company_handlers.hpp"
#include "api/counter_handlers.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"
#include "platform/platform_name.hpp"
#include "support/command_output.hpp"

namespace cq::test {
namespace {

Json product(const std::string& name, const std::string& barcode) {
    return Json{{"id", ""},          {"name", name},          {"sku", ""},
                {"hsn_sac", "8467"}, {"uom", "PCS"},          {"price", 450},
                {"tax_rate", 18},    {"description", ""},     {"barcode", barcode},
                {"mrp", 499.0},      {"wholesale_price", 410}};
}

class CounterEndpoints : public HandlerTest {
protected:
    Response save(const Json& body) { return call(handle_save_product, "POST", "/api/products", body.dump()); }
    Response lookup(const std::string& code) {
        return call(handle_product_by_barcode, "GET", "/api/products/by-barcode?code=" + code);
    }
};

TEST_F(CounterEndpoints, RefusesBadCheckDigitsAndACodeAnotherProductCarries) {
    ASSERT_EQ(save(product("Drill 13mm", "8901234567890")).status, 200);
    const struct {
        const char* code;
        int status;
        const char* message;
    } cases[] = {
        {"8901234567891", 400, "barcode 8901234567891 is not a valid EAN-13: its last digit should be 0, not 1"},
        {"96385075", 400, "barcode 96385075 is not a valid EAN-8: its last digit should be 4, not 5"},
        {"036000291453", 400, "barcode 036000291453 is not a valid UPC-A: its last digit should be 2, not 3"},
        {"8901234567890", 409, "barcode 8901234567890 is already on \"Drill 13mm\""},
        {" 8901234567890 ", 409, "barcode 8901234567890 is already on \"Drill 13mm\""},
        {"AB 12", 400, "barcode holds no blanks"},
    };
    for (const auto& c : cases) {
        const Response r = save(product("Other", c.code));
        EXPECT_EQ(r.status, c.status) << c.code << ": " << r.body;
        EXPECT_NE(Json::parse(r.body).value("error", "").find(c.message), std::string::npos) << r.body;
    }
    // Nothing refused was stored.
    EXPECT_EQ(snapshot().products.size(), 1u);

    // Other symbologies are taken as text; valid codes of each kind pass.
    for (const char* code : {"SKU-00042", "96385074", "036000291452", "04252614", "1234567"})
        EXPECT_EQ(save(product(std::string("P ") + code, code)).status, 200) << code;
    // The product holding a code may be saved again with it.
    Json again = ok(handle_product_by_barcode, "GET", "/api/products/by-barcode?code=8901234567890");
    again["price"] = 460;
    EXPECT_EQ(save(again).status, 200);
    // A UPC-A and the EAN-13 of the same pack are one code.
    EXPECT_EQ(save(product("Same pack", "0036000291452")).status, 409);
}

TEST_F(CounterEndpoints, FindsAScannedProductByItsCode) {
    ASSERT_EQ(save(product("Drill 13mm", "8901234567890")).status, 200);
    ASSERT_EQ(save(product("Hammer", "036000291452")).status, 200);
    ASSERT_EQ(save(product("No code", "")).status, 200);

    const Json found = ok(handle_product_by_barcode, "GET", "/api/products/by-barcode?code=8901234567890");
    EXPECT_EQ(found["name"], "Drill 13mm");
    EXPECT_EQ(found["mrp"], 499.0);
    EXPECT_EQ(found["wholesale_price"], 410.0);
    EXPECT_EQ(ok(handle_product_by_barcode, "GET", "/api/products/by-barcode?code=0036000291452")["name"], "Hammer");

    EXPECT_EQ(refused(404, handle_product_by_barcode, "GET", "/api/products/by-barcode?code=4006381333931"),
              "No product has the barcode 4006381333931");
    EXPECT_EQ(refused(400, handle_product_by_barcode, "GET", "/api/products/by-barcode?code="), "code is required");

    // A code changed or removed is found no more under its old value.
    Json drill = found;
    drill["barcode"] = "";
    ASSERT_EQ(save(drill).status, 200);
    EXPECT_EQ(lookup("8901234567890").status, 404);
    ok(handle_delete_product, "DELETE",
       "/api/products/" +
           std::string(ok(handle_product_by_barcode, "GET", "/api/products/by-barcode?code=036000291452")["id"]));
    EXPECT_EQ(lookup("036000291452").status, 404);
}

// The bars of an SVG drawn by libzint painted into a greyscale picture, for zbarimg.
std::string decode_svg_bars(const std::string& svg, const std::filesystem::path& dir) {
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex(R"re(viewBox="0 0 ([\d.]+) ([\d.]+)")re"))) return "";
    const double scale = 4;
    const int w = static_cast<int>(std::ceil(std::stod(m[1]) * scale)),
              h = static_cast<int>(std::ceil(std::stod(m[2]) * scale));
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h, 255);
    const std::regex rect(R"re(<rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"/>)re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), rect), end; it != end; ++it) {
        const int x0 = static_cast<int>(std::lround(std::stod((*it)[1]) * scale));
        const int y0 = static_cast<int>(std::lround(std::stod((*it)[2]) * scale));
        const int x1 = static_cast<int>(std::lround((std::stod((*it)[1]) + std::stod((*it)[3])) * scale));
        const int y1 = static_cast<int>(std::lround((std::stod((*it)[2]) + std::stod((*it)[4])) * scale));
        for (int y = y0; y < y1 && y < h; ++y)
            for (int x = x0; x < x1 && x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = 0;
    }
    const auto file = dir / "bars.pgm";
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    out.close();
    return command_output("zbarimg --quiet --raw " + file.string() + " 2>/dev/null");
}

TEST_F(CounterEndpoints, DrawsEachSymbologyForLabelsAsScannersReadIt) {
    // The bars are read back by zbarimg, a program of this Linux machine.
    if (platform::name == "Windows") GTEST_SKIP() << "reads the labels with zbarimg, which Windows lacks";
    const struct {
        const char* code;
        const char* read;  // what zbarimg reports
    } cases[] = {
        {"8901234567890", "8901234567890"},
        {"96385074", "96385074"},
        {"036000291452", "036000291452"},
        {"SKU-00042", "SKU-00042"},
    };
    for (const auto& c : cases) {
        const Response r = call(handle_barcode_svg, "GET",
                                std::string("/api/barcode.svg?code=") + c.code + "&width_mm=50&height_mm=20");
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_NE(r.body.find("width=\"50mm\" height=\"20mm\""), std::string::npos);
        std::string read = decode_svg_bars(r.body, dir_);
        while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
        // zbar reads a UPC-A as the EAN-13 with its leading 0 unless told otherwise.
        EXPECT_TRUE(read == c.read || read == std::string("0") + c.read) << c.code << " read as " << read;
    }
    EXPECT_NE(refused(400, handle_barcode_svg, "GET", "/api/barcode.svg?code=8901234567891").find("not a valid EAN-13"),
              std::string::npos);
    EXPECT_EQ(refused(400, handle_barcode_svg, "GET", "/api/barcode.svg?code=96385074&width_mm=500"),
              "width_mm must be a size from 5 to 200 millimetres");
}

TEST_F(CounterEndpoints, KeepsPriceListsAndTheReceiptFormatAndRefusesOthers) {
    Json party{{"id", ""},         {"name", "Kumar Hardware"},
               {"gstin", ""},      {"pan", ""},
               {"email", ""},      {"phone", ""},
               {"address", ""},    {"state_name", ""},
               {"state_code", ""}, {"price_list", "wholesale"}};
    EXPECT_EQ(ok(handle_save_customer, "POST", "/api/customers", party.dump())["price_list"], "wholesale");
    party.erase("price_list");
    EXPECT_EQ(ok(handle_save_customer, "POST", "/api/customers", party.dump())["price_list"], "retail");
    party["price_list"] = "dealer";
    EXPECT_EQ(refused(400, handle_save_customer, "POST", "/api/customers", party.dump()),
              "price_list must be \"retail\" or \"wholesale\", not \"dealer\"");

    Json company = Json::parse(ok(handle_list_companies, "GET", "/api/companies")["companies"][0].dump());
    company["receipt_format"] = "80mm";
    ok(handle_save_company, "POST", "/api/companies", company.dump());
    EXPECT_EQ(ok(handle_list_companies, "GET", "/api/companies")["companies"][0]["receipt_format"], "80mm");
    company["receipt_format"] = "112mm";
    EXPECT_EQ(refused(400, handle_save_company, "POST", "/api/companies", company.dump()),
              "receipt_format must be \"a4\", \"80mm\" or \"58mm\", not \"112mm\"");

    Json bad = product("Negative", "");
    bad["wholesale_price"] = -1;
    EXPECT_EQ(refused(400, handle_save_product, "POST", "/api/products", bad.dump()),
              "wholesale_price must not be negative");
}

Json held_document(const std::string& party, double qty) {
    Json line{{"id", "item-1"},    {"description", "Drill 13mm"},
              {"hsn_sac", "8467"}, {"qty", qty},
              {"uom", "PCS"},      {"price", 450},
              {"discount", 0},     {"discount_type", "percentage"},
              {"tax_rate", 18},    {"taxable_value", 0},
              {"total", 0}};
    Json doc = Json::parse(to_json(record_defaults<Document>()));
    doc["doc_type"] = "sale_invoice";
    doc["invoice_number"] = "INV-0042";
    doc["customer_name"] = party;
    doc["place_of_supply"] = "Maharashtra ( 27 )";
    doc["items"] = Json::array({line});
    return doc;
}

TEST_F(CounterEndpoints, HoldsBillsWithoutANumberUntilTheyAreDropped) {
    const Json first =
        ok(handle_hold_bill, "POST", "/api/held-bills", Json{{"document", held_document("Walk-in", 2)}}.dump());
    const std::string id = first["id"];
    EXPECT_EQ(id.rfind("held-", 0), 0u) << id;
    EXPECT_EQ(first["document"]["invoice_number"], "");
    EXPECT_EQ(first["document"]["status"], "Draft");
    // Its totals as the calculation makes them: 2 × 450 at 18 %.
    EXPECT_EQ(first["document"]["grand_total"], 1062.0);

    ok(handle_hold_bill, "POST", "/api/held-bills", Json{{"document", held_document("Kumar Hardware", 1)}}.dump());
    // Brought back and parked again: the same held bill, changed.
    ok(handle_hold_bill, "POST", "/api/held-bills", Json{{"id", id}, {"document", held_document("Walk-in", 3)}}.dump());
    Json list = ok(handle_list_held_bills, "GET", "/api/held-bills");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id"], id);
    EXPECT_EQ(list[0]["document"]["items"][0]["qty"], 3.0);
    EXPECT_EQ(list[1]["document"]["customer_name"], "Kumar Hardware");
    // No document was stored and no number taken.
    EXPECT_TRUE(snapshot().documents.empty());

    Json empty = held_document("Nobody", 1);
    empty["items"][0]["description"] = "  ";
    EXPECT_EQ(refused(400, handle_hold_bill, "POST", "/api/held-bills", Json{{"document", empty}}.dump()),
              "There is nothing on this bill to hold: add a line first");
    Json receipt = held_document("Nobody", 1);
    receipt["doc_type"] = "inward_payment";
    EXPECT_EQ(refused(400, handle_hold_bill, "POST", "/api/held-bills", Json{{"document", receipt}}.dump()),
              "A receipt or payment has no lines to hold: save it, or leave it");

    ok(handle_drop_held_bill, "DELETE", "/api/held-bills/" + id);
    ok(handle_drop_held_bill, "DELETE", "/api/held-bills/" + id);  // already gone: nothing to do
    list = ok(handle_list_held_bills, "GET", "/api/held-bills");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["document"]["customer_name"], "Kumar Hardware");

    // A held bill discarded elsewhere and parked again is kept anew.
    const Json kept = ok(handle_hold_bill, "POST", "/api/held-bills",
                         Json{{"id", id}, {"document", held_document("Walk-in", 1)}}.dump());
    EXPECT_NE(kept["id"], id);
    EXPECT_EQ(ok(handle_list_held_bills, "GET", "/api/held-bills").size(), 2u);
}

}  // namespace
}  // namespace cq::test
