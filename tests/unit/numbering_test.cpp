#include <gtest/gtest.h>

#include <limits>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/numbering.hpp"

namespace cq {
namespace {

AppData store_at(std::uint64_t counter, std::string prefix = "INV-") {
    AppData d{};
    d.profile = record_defaults<Profile>();
    d.profile.invoice_prefix = std::move(prefix);
    d.next_invoice_num = counter;
    return d;
}

Document doc(std::string type, std::string number = "") {
    Document d = record_defaults<Document>();
    d.doc_type = std::move(type);
    d.invoice_number = std::move(number);
    return d;
}

TEST(Numbering, NumberText) {
    struct Case {
        const char* prefix;
        std::uint64_t counter;
        const char* text;
    };
    const Case cases[] = {
        {"BILL-2026-", 1, "BILL-2026-0001"},
        {"INV-", 12345, "INV-12345"},
        {"QT-2026-", 9999, "QT-2026-9999"},
        {"", 5, "0005"},
        {"X", 0, "X0000"},
        {"INV-", std::numeric_limits<std::uint64_t>::max(), "INV-18446744073709551615"},
    };
    for (const Case& c : cases) EXPECT_EQ(number_text(c.prefix, c.counter), c.text);
}

TEST(Numbering, PrefixOfType) {
    Profile p = record_defaults<Profile>();
    p.invoice_prefix = "ACME/";
    struct Case {
        const char* type;
        const char* prefix;
    };
    const Case cases[] = {
        {"sale_invoice", "ACME/"},       {"purchase_invoice", "BILL-2026-"},
        {"quotation", "QT-2026-"},       {"outward_payment", "PV-2026-"},
        {"inward_payment", "RCP-2026-"}, {"SALE_INVOICE", "ACME/"},
        {"Quotation", "ACME/"},          {"gift_voucher", "ACME/"},
        {"", "ACME/"},
    };
    for (const Case& c : cases) EXPECT_EQ(prefix_of(c.type, p), c.prefix) << c.type;
}

TEST(Numbering, StockMoveOfType) {
    EXPECT_EQ(stock_move_of("sale_invoice"), StockMove::out);
    EXPECT_EQ(stock_move_of("purchase_invoice"), StockMove::in);
    EXPECT_EQ(stock_move_of("quotation"), StockMove::none);
    EXPECT_EQ(stock_move_of("credit_note"), StockMove::none);
    EXPECT_EQ(stock_move_of("Sale_Invoice"), StockMove::none);
}

TEST(Numbering, SequenceAcrossTypes) {
    AppData data = store_at(1);
    struct Step {
        const char* type;
        const char* prefix;  // the company prefix at that moment
        const char* number;
    };
    const Step steps[] = {
        {"purchase_invoice", "INV-", "BILL-2026-0001"},
        {"quotation", "INV-", "QT-2026-0002"},
        {"sale_invoice", "INV-", "INV-0003"},
        {"sale_invoice", "", "0004"},
        {"SALE_INVOICE", "S/", "S/0005"},
        {"mystery", "S/", "S/0006"},
    };
    for (const Step& s : steps) {
        data.profile.invoice_prefix = s.prefix;
        Document d = doc(s.type);
        EXPECT_EQ(assign_number(d, data, true), NumberOutcome::assigned);
        EXPECT_EQ(d.invoice_number, s.number);
    }
    EXPECT_EQ(data.next_invoice_num, 7u);
}

TEST(Numbering, OwnNumbersAreKept) {
    AppData data = store_at(4);
    Document mine = doc("sale_invoice", "MY-77");
    EXPECT_EQ(assign_number(mine, data, true), NumberOutcome::kept);
    EXPECT_EQ(mine.invoice_number, "MY-77");

    // An edited document that still carries the preview is not new: it keeps its number.
    Document edited = doc("sale_invoice", "INV-0004");
    EXPECT_EQ(assign_number(edited, data, false), NumberOutcome::kept);

    // The preview of another type is just a number of one's own.
    Document other = doc("quotation", "INV-0004");
    EXPECT_EQ(assign_number(other, data, true), NumberOutcome::kept);
    EXPECT_EQ(data.next_invoice_num, 4u);
}

TEST(Numbering, NewDocumentWithThePreviewConsumesIt) {
    AppData data = store_at(4);
    Document first = doc("sale_invoice", preview_number("sale_invoice", data));
    EXPECT_EQ(assign_number(first, data, true), NumberOutcome::consumed);
    EXPECT_EQ(first.invoice_number, "INV-0004");
    EXPECT_EQ(data.next_invoice_num, 5u);

    // The editor's next new document previews, and gets, a different number.
    Document second = doc("sale_invoice", preview_number("sale_invoice", data));
    EXPECT_EQ(assign_number(second, data, true), NumberOutcome::consumed);
    EXPECT_EQ(second.invoice_number, "INV-0005");
    EXPECT_EQ(data.next_invoice_num, 6u);
}

TEST(Numbering, PreviewChangesNothing) {
    AppData data = store_at(9);
    EXPECT_EQ(preview_number("inward_payment", data), "RCP-2026-0009");
    EXPECT_EQ(preview_number("inward_payment", data), "RCP-2026-0009");
    EXPECT_EQ(preview_number("", data), "INV-0009");
    EXPECT_EQ(data.next_invoice_num, 9u);
}

TEST(Numbering, ExhaustedCounterHandsOutNothing) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    AppData data = store_at(max);
    Document d = doc("sale_invoice");
    EXPECT_EQ(assign_number(d, data, true), NumberOutcome::exhausted);
    EXPECT_EQ(d.invoice_number, "");
    EXPECT_EQ(data.next_invoice_num, max);

    // A number of one's own still saves.
    Document own = doc("sale_invoice", "X-1");
    EXPECT_EQ(assign_number(own, data, true), NumberOutcome::kept);
}

}  // namespace
}  // namespace cq
