#include <gtest/gtest.h>

#include "gst_engine/stock_effect.hpp"

namespace cq {

std::ostream& operator<<(std::ostream& os, const StockDelta& d) {
    return os << "{" << d.product << ", " << d.qty << "}";
}

namespace {

DocumentItem line(std::string description, double qty) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.description = std::move(description);
    it.qty = qty;
    return it;
}

Document doc(std::string type, std::string status, std::vector<DocumentItem> items, std::string reason = "") {
    Document d = record_defaults<Document>();
    d.doc_type = std::move(type);
    d.status = std::move(status);
    d.items = std::move(items);
    d.reason = std::move(reason);
    d.invoice_number = "N-1";
    return d;
}

Product product(std::string name, std::string item_type = "goods") {
    Product p = record_defaults<Product>();
    p.name = std::move(name);
    p.item_type = std::move(item_type);
    return p;
}

TEST(StockEffect, OfEachTypeAndStatus) {
    const std::vector<Product> products = {product("Widget"), product("Gadget"), product("Repair", "service")};
    const std::vector<DocumentItem> lines = {line("widget", 2), line("GADGET", 1), line("Widget", 3), line("Repair", 5),
                                             line("Unknown", 7)};
    struct Case {
        const char* name;
        Document doc;
        StockEffect effect;
    };
    const Case cases[] = {
        {"issued sale", doc("sale_invoice", "Issued", lines), {{0, -5}, {1, -1}}},
        {"issued purchase", doc("purchase_invoice", "Issued", lines), {{0, 5}, {1, 1}}},
        {"sales return", doc("credit_note", "Issued", lines, "Sales Return"), {{0, 5}, {1, 1}}},
        {"other credit note", doc("credit_note", "Issued", lines, "Post Sale Discount"), {}},
        {"debit note", doc("debit_note", "Issued", lines, "Sales Return"), {}},
        {"goods sent back to the supplier",
         doc("supplier_credit_note", "Issued", lines, "Purchase Return"),
         {{0, -5}, {1, -1}}},
        {"a supplier's price credit", doc("supplier_credit_note", "Issued", lines, "Post Sale Discount"), {}},
        {"a supplier's debit note", doc("supplier_debit_note", "Issued", lines, "Purchase Return"), {}},
        {"a self-invoice", doc("self_invoice", "Issued", lines), {}},
        {"draft sale", doc("sale_invoice", "Draft", lines), {}},
        {"cancelled sale", doc("sale_invoice", "Cancelled", lines), {}},
        {"lower-case status", doc("sale_invoice", "issued", lines), {}},
        {"quotation", doc("quotation", "Issued", lines), {}},
        {"unknown type", doc("SALE_INVOICE", "Issued", lines), {}},
        {"no lines", doc("sale_invoice", "Issued", {}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(stock_effect(c.doc, products), c.effect) << c.name;

    // The first name match decides: a service there stops the search.
    const std::vector<Product> service_first = {product("widget", "service"), product("Widget")};
    EXPECT_TRUE(stock_effect(doc("sale_invoice", "Issued", {line("Widget", 1)}), service_first).empty());
    EXPECT_EQ(product_of_line(line("Widget-1", 1), {product("Widget_1")}), nullptr);
}

TEST(StockEffect, ChangeBetweenTwoEffects) {
    struct Case {
        const char* name;
        StockEffect before, after, change;
    };
    const Case cases[] = {
        {"new", {}, {{0, -3}}, {{0, -3}}},
        {"unchanged", {{0, -3}, {1, 2}}, {{1, 2}, {0, -3}}, {}},
        {"qty raised", {{0, -3}}, {{0, -5}}, {{0, -2}}},
        {"reversed", {{0, -3}, {1, 4}}, {}, {{0, 3}, {1, -4}}},
        {"product swapped", {{0, -3}}, {{1, -3}}, {{1, -3}, {0, 3}}},
    };
    for (const Case& c : cases) EXPECT_EQ(effect_change(c.before, c.after), c.change) << c.name;
}

TEST(StockEffect, EventsAndLedgerReasons) {
    const Document issued = doc("sale_invoice", "Issued", {});
    const Document draft = doc("sale_invoice", "Draft", {});
    const Document cancelled = doc("sale_invoice", "Cancelled", {});
    struct Case {
        const Document* stored;
        const Document& saved;
        StockEvent event;
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, issued, StockEvent::created, "Sale Invoice N-1"},
        {&issued, issued, StockEvent::edited, "Sale Invoice N-1 edited"},
        {&draft, issued, StockEvent::issued, "Sale Invoice N-1 issued"},
        {&issued, cancelled, StockEvent::cancelled, "Sale Invoice N-1 cancelled"},
        {&cancelled, issued, StockEvent::reissued, "Sale Invoice N-1 reissued"},
        {&issued, draft, StockEvent::edited, "Sale Invoice N-1 edited"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(save_event(c.stored, c.saved), c.event) << c.reason;
        EXPECT_EQ(ledger_reason(c.saved, save_event(c.stored, c.saved)), c.reason);
    }
    EXPECT_EQ(ledger_reason(issued, StockEvent::deleted), "Sale Invoice N-1 deleted");
    EXPECT_EQ(ledger_reason(doc("purchase_invoice", "Issued", {}), StockEvent::created), "Purchase Bill N-1");
    EXPECT_EQ(ledger_reason(doc("credit_note", "Issued", {}, "Sales Return"), StockEvent::created),
              "Credit Note N-1 sales return");
    EXPECT_EQ(ledger_reason(doc("credit_note", "Issued", {}, "Sales Return"), StockEvent::cancelled),
              "Credit Note N-1 cancelled");
}

}  // namespace
}  // namespace cq
