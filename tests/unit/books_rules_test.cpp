#include <gtest/gtest.h>

#include <functional>

#include "api/document_fixtures.hpp"
#include "books/document_rules.hpp"
#include "books/stock_book.hpp"
#include "store/company_scope.hpp"

namespace cq {

std::ostream& operator<<(std::ostream& os, const ProductQty& m) {
    return os << "{" << m.product_id << ", " << m.qty << "}";
}

namespace {

Document sale(std::vector<DocumentItem> items, std::string status = "Issued") {
    Document d = record_defaults<Document>();
    d.doc_type = "sale_invoice";
    d.status = std::move(status);
    d.date = "2026-04-05";
    d.items = std::move(items);
    return d;
}

Product goods(std::string id, std::string name, std::vector<CompanyStock> stock) {
    Product p = record_defaults<Product>();
    p.id = std::move(id);
    p.name = std::move(name);
    p.company_stock = std::move(stock);
    return p;
}

// Two companies: A (active) and B; Widget held by both.
AppData two_companies() {
    AppData d = new_store();
    d.profile.id = d.active_company_id = "A";
    d.products = {goods("p-w", "Widget", {{"A", 18}, {"B", 4}}), goods("p-g", "Gadget", {})};
    show_active_stock(d);
    return d;
}

TEST(DocumentInput, RefusesWhatAReturnCannotUse) {
    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        const char* message_part;  // empty: accepted
    };
    const Case cases[] = {
        {"a plain issued sale", [](Document&) {}, ""},
        {"impossible date", [](Document& d) { d.date = "2026-02-30"; }, "date must be a calendar date"},
        {"day first", [](Document& d) { d.date = "31/05/2026"; }, "date must be"},
        {"empty date", [](Document& d) { d.date = ""; }, "date must be"},
        {"one-digit day", [](Document& d) { d.date = "2026-11-5"; }, "date must be"},
        {"date with time", [](Document& d) { d.date = "2026-11-05T10:00"; }, "date must be"},
        {"empty due date", [](Document& d) { d.due_date = ""; }, ""},
        {"bad due date", [](Document& d) { d.due_date = "2026-04-31"; }, "due_date must be"},
        {"bad reference date", [](Document& d) { d.ref_doc_date = "5-4-2026"; }, "ref_doc_date must be"},
        {"bad transport date", [](Document& d) { d.trans_doc_date = "tomorrow"; }, "trans_doc_date must be"},
        {"lower-case status", [](Document& d) { d.status = "issued"; }, "status must be"},
        {"unknown status", [](Document& d) { d.status = "Paid"; }, "status must be"},
        {"draft", [](Document& d) { d.status = "Draft"; }, ""},
        {"issued sale without lines", [](Document& d) { d.items.clear(); }, "needs at least one line"},
        {"issued credit note without lines",
         [](Document& d) {
             d.doc_type = "credit_note";
             d.items.clear();
         },
         "needs at least one line"},
        {"draft sale without lines",
         [](Document& d) {
             d.status = "Draft";
             d.items.clear();
         },
         ""},
        {"issued quotation without lines",
         [](Document& d) {
             d.doc_type = "quotation";
             d.items.clear();
         },
         ""},
        {"negative payment",
         [](Document& d) {
             d.doc_type = "inward_payment";
             d.payment_received = -1;
         },
         "payment_received must not be negative"},
        {"payment",
         [](Document& d) {
             d.doc_type = "outward_payment";
             d.payment_received = 50;
         },
         ""},
    };
    for (const Case& c : cases) {
        Document d = sale({test::item("Widget", 1)});
        c.change(d);
        const auto problem = document_input_problem(d, nullptr);
        if (std::string(c.message_part).empty()) {
            EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
        } else {
            ASSERT_TRUE(problem) << c.name;
            EXPECT_NE(problem->find(c.message_part), std::string::npos) << c.name << ": " << *problem;
        }
    }
}

TEST(DocumentInput, StoredValuesSentBackUnchangedAreNeverRefused) {
    Document stored = sale({}, "issued");
    stored.date = "30-02-2026";
    stored.due_date = "soon";
    Document resent = stored;
    resent.notes = "edited";
    EXPECT_FALSE(document_input_problem(resent, &stored));
    resent.date = "2026-02-31";  // a changed value is checked
    EXPECT_TRUE(document_input_problem(resent, &stored));
}

TEST(IssuedTaxDocuments, AreCancelledNotErased) {
    struct Case {
        const char* type;
        const char* status;
        bool kept;
    };
    const Case cases[] = {
        {"sale_invoice", "Issued", true},      {"sale_invoice", "Cancelled", true}, {"sale_invoice", "Draft", false},
        {"credit_note", "Issued", true},       {"debit_note", "Cancelled", true},   {"quotation", "Issued", false},
        {"purchase_invoice", "Issued", false},
    };
    for (const Case& c : cases) {
        Document stored = sale({test::item("Widget", 1)}, c.status);
        stored.doc_type = c.type;
        Document draft = stored;
        draft.status = "Draft";
        EXPECT_EQ(is_issued_tax_document(stored), c.kept) << c.type << " " << c.status;
        EXPECT_EQ(reverts_to_draft(stored, draft), c.kept) << c.type << " " << c.status;
    }
}

TEST(StockBook, EachCompanyKeepsItsOwnStock) {
    AppData d = two_companies();
    EXPECT_EQ(d.products[0].current_stock, 18);
    const StockAdjustment entry = move_stock(d.products[0], "B", -3, "Sale Invoice B-1", "2026-04-05 10:00", d);
    EXPECT_EQ(entry.remaining_stock, 1);
    EXPECT_EQ(entry.company_id, "B");
    EXPECT_EQ(stock_of(d.products[0], "B", d), 1);
    EXPECT_EQ(stock_of(d.products[0], "A", d), 18);
    EXPECT_EQ(d.products[0].current_stock, 18) << "the active company's stock is shown";

    d.active_company_id = d.profile.id = "B";
    show_active_stock(d);
    EXPECT_EQ(d.products[0].current_stock, 1);
    EXPECT_EQ(d.products[1].current_stock, 0);
    EXPECT_EQ(stock_of(d.products[1], "C", d), 0);
}

TEST(StockBook, ProductWithoutPerCompanyStockHoldsItInTheActiveCompany) {
    AppData d = two_companies();
    d.products.push_back(goods("p-x", "Old", {}));
    d.products.back().current_stock = 7;
    EXPECT_EQ(stock_of(d.products.back(), "A", d), 7);
    EXPECT_EQ(stock_of(d.products.back(), "B", d), 0);
    move_stock(d.products.back(), "B", 2, "r", "t", d);
    EXPECT_EQ(stock_of(d.products.back(), "A", d), 7);
    EXPECT_EQ(stock_of(d.products.back(), "B", d), 2);
}

TEST(StockBook, MovesChangeByProduct) {
    const std::vector<ProductQty> before = {{"w", -5}, {"g", -1}};
    const std::vector<ProductQty> after = {{"w", -5}, {"x", 2}};
    EXPECT_EQ(moves_change(before, after), (std::vector<ProductQty>{{"x", 2}, {"g", 1}}));
    EXPECT_EQ(moves_change(before, {}), (std::vector<ProductQty>{{"w", 5}, {"g", 1}}));
    EXPECT_TRUE(moves_change(after, after).empty());
}

TEST(StockBook, AnEditThatLeavesLinesAndStatusKeepsTheRecordedMoves) {
    const std::vector<Product> products = {goods("p-w", "Widget XL", {})};  // renamed since the sale
    Document stored = sale({test::item("Widget", 3)});
    stored.stock_moves = {{"p-w-old", -3}};
    Document edited = stored;
    edited.notes = "delivered";
    EXPECT_EQ(moves_after_save(&stored, edited, products), stored.stock_moves);

    struct Case {
        const char* name;
        std::function<void(Document&)> change;
        std::vector<ProductQty> moves;
    };
    const Case cases[] = {
        {"cancelled", [](Document& d) { d.status = "Cancelled"; }, {}},
        {"quantity changed", [](Document& d) { d.items[0].qty = 4; }, {}},  // "Widget" names no product now
        {"line renamed to the product", [](Document& d) { d.items[0].description = "widget xl"; }, {{"p-w", -3}}},
    };
    for (const Case& c : cases) {
        Document d = stored;
        c.change(d);
        EXPECT_EQ(moves_after_save(&stored, d, products), c.moves) << c.name;
    }
}

TEST(StockBook, LedgerOfOneCompanyPagesNewestFirst) {
    AppData d = two_companies();
    for (int i = 0; i < 5; ++i) {
        const std::string company = i % 2 == 0 ? "A" : "B";
        const std::vector<StockAdjustment> added =
            move_products({{"p-w", 1.0 + i}}, company, "r" + std::to_string(i), "t", d.products, active_company(d));
        d.stock_adjustments.insert(d.stock_adjustments.begin(), added.begin(), added.end());
    }
    const LedgerPage all_a = company_ledger(d, "A", 0, 10);
    EXPECT_EQ(all_a.total, 3u);
    ASSERT_EQ(all_a.items.size(), 3u);
    EXPECT_EQ(all_a.items[0].reason, "r4");
    EXPECT_EQ(all_a.items[2].reason, "r0");
    const LedgerPage page = company_ledger(d, "A", 1, 1);
    EXPECT_EQ(page.total, 3u);
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].reason, "r2");
    EXPECT_EQ(company_ledger(d, "B", 0, 10).items[0].remaining_stock, 4 + 2 + 4);
}

TEST(StockBook, AnOlderStoreIsBroughtUpOnce) {
    AppData d = new_store();
    d.books_version = 0;
    d.products = {goods("p-w", "Widget", {}), goods("p-g", "Gadget", {})};
    d.products[0].current_stock = 7;
    d.stock_adjustments = {StockAdjustment{"adj-1", "p-w", "Widget", 7, "Opening stock", "t", 7, ""}};
    d.documents = {sale({test::item("widget", 3)}), sale({test::item("Gadget", 1)}, "Draft")};

    EXPECT_EQ(bring_books_up(d), 1u);
    EXPECT_EQ(d.books_version, kBooksVersion);
    EXPECT_EQ(d.products[0].company_stock, (std::vector<CompanyStock>{{"comp-1", 7}}));
    EXPECT_EQ(d.stock_adjustments[0].company_id, "comp-1");
    EXPECT_EQ(d.documents[0].stock_moves, (std::vector<ProductQty>{{"p-w", -3}}));
    EXPECT_TRUE(d.documents[1].stock_moves.empty());

    // Already current: recorded moves stay as they are, whatever the names say now.
    d.products[0].name = "Widget XL";
    EXPECT_EQ(bring_books_up(d), 0u);
    EXPECT_EQ(d.documents[0].stock_moves, (std::vector<ProductQty>{{"p-w", -3}}));
}

}  // namespace
}  // namespace cq
