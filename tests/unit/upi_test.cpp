#include <gtest/gtest.h>

#include <limits>

#include "gst_engine/upi.hpp"
#include "platform/platform_name.hpp"
#include "support/qr_reader.hpp"

namespace cq {
namespace {

Document due_document(double grand_total, double received, std::string status = "Issued") {
    Document d = record_defaults<Document>();
    d.doc_type = "sale_invoice";
    d.invoice_number = "INV-0003";
    d.grand_total = grand_total;
    d.payment_received = received;
    d.status = std::move(status);
    return d;
}

Profile company(std::string name, std::string upi) {
    Profile p = record_defaults<Profile>();
    p.company_name = std::move(name);
    p.upi_id = std::move(upi);
    return p;
}

TEST(PercentEncode, KeepsUnreservedAndAtEncodesTheRest) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"shop@okhdfc", "shop@okhdfc"},
        {"Asha Traders", "Asha%20Traders"},
        {"A&B=C+D", "A%26B%3DC%2BD"},
        {"50%/#?", "50%25%2F%23%3F"},
        {"INV/24-25/0003", "INV%2F24-25%2F0003"},
        {"Kāveri", "K%C4%81veri"},
        {"₹", "%E2%82%B9"},
        {"\x01\x7f\xff", "%01%7F%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

TEST(UpiAmountDue, TwoDecimalsOfWhatIsLeftAndNothingWhenSettled) {
    const struct {
        double total, received;
        const char* status;
        const char* due;  // nullptr: nothing due
    } cases[] = {
        {1180, 0, "Issued", "1180.00"},
        {1180, 180, "Issued", "1000.00"},
        {0.1 + 0.2, 0, "Issued", "0.30"},
        {99.999, 0, "Draft", "100.00"},
        {1180, 1179.99, "Issued", "0.01"},
        {1180, 1180, "Issued", nullptr},
        {1180, 1179.996, "Issued", nullptr},
        {1180, 2000, "Issued", nullptr},
        {0, 0, "Issued", nullptr},
        {1180, 0, "Cancelled", nullptr},
        {std::numeric_limits<double>::infinity(), 0, "Issued", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " less " + std::to_string(c.received) + " " + c.status);
        const auto due = upi_amount_due(due_document(c.total, c.received, c.status));
        if (c.due == nullptr) EXPECT_FALSE(due.has_value()) << *due;
        else EXPECT_EQ(due.value_or("<none>"), c.due);
    }
}

TEST(UpiPaymentUri, FieldsInOrderEachEncoded) {
    Document doc = due_document(2360, 360);
    doc.invoice_number = "INV/0003";
    EXPECT_EQ(upi_payment_uri(company("Asha & Sons Traders", "asha.sons@okhdfc"), doc).value_or("<none>"),
              "upi://pay?pa=asha.sons@okhdfc&pn=Asha%20%26%20Sons%20Traders&am=2000.00&cu=INR&tn=INV%2F0003");
    EXPECT_FALSE(upi_payment_uri(company("Asha", ""), doc).has_value());
    EXPECT_FALSE(upi_payment_uri(company("Asha", "a@b"), due_document(100, 100)).has_value());
}

TEST(QrSvg, DecodesBackToTheText) {
    if (!test::qr_reader_available()) GTEST_SKIP() << "zbarimg, which reads the codes, is a Linux program";
    const std::string texts[] = {
        "upi://pay?pa=asha@okhdfc&pn=Asha%20Traders&am=1180.00&cu=INR&tn=INV-0003",
        "upi://pay?pa=" + std::string(300, 'x') + "@okaxis&pn=" + std::string(200, 'N') + "&am=1.00&cu=INR&tn=A",
    };
    for (const std::string& text : texts) {
        const std::string svg = qr_svg(text);
        EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\"")) << svg.substr(0, 80);
        EXPECT_EQ(test::decode_qr_svg(svg), text);
    }
    EXPECT_THROW(qr_svg(std::string(4000, 'x')), std::length_error);
}

}  // namespace
}  // namespace cq
