#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/failure_status.hpp"
#include "api/make_request.hpp"
#include "books/store_indexes.hpp"
#include "unit/store_fixtures.hpp"

namespace cq {
namespace {

using test::document;
using test::item;
using test::make_request;
using test::product;

class DocumentEndpoints : public ::testing::Test {
protected:
    void SetUp() override {
        state_ = std::make_unique<AppState>(dir_.path / "data.json", new_store());
        plug_store_indexes(state_->store);
        state_->store.write([](AppData& d) { d.profile.state_code = "27"; });
    }

    AppState& state() { return *state_; }
    AppData snapshot() const {
        return state_->store.read([](const AppData& d) { return d; });
    }
    void add_products(std::vector<Product> products) {
        state_->store.write([&](AppData& d) { d.products = std::move(products); });
    }
    // Sets where the active company's series of a type stands in 2026-27.
    void set_counter(std::string type, std::uint64_t n) {
        state_->store.write([&](AppData& d) {
            d.number_series.push_back(NumberSeries{d.profile.id, std::move(type), "2026-27", n});
        });
    }
    // The next counter value of that series (1 while it has handed out nothing).
    static std::uint64_t series_next(const AppData& d, std::string_view type) {
        for (const NumberSeries& s : d.number_series)
            if (s.company_id == d.profile.id && s.doc_type == type && s.financial_year == "2026-27") return s.next;
        return 1;
    }

    // Runs a handler; expected failures come back as their answer, as the router would give.
    template <class H>
    Response call(H handler, Request req) {
        try {
            return handler(state(), req);
        } catch (const Failure& e) {
            return failure_answer(e);
        }
    }
    Document save(const Document& d) {
        Response r = call(handle_save_document, make_request("POST", "/api/documents", to_json(d)));
        EXPECT_EQ(r.status, 200) << r.body;
        return read_json<Document>(r.body);
    }
    std::vector<Document> list(const std::string& target) {
        Response r = call(handle_list_documents, make_request("GET", target));
        EXPECT_EQ(r.status, 200);
        std::vector<Document> out;
        for (const auto& v : nlohmann::json::parse(r.body)) out.push_back(read_json<Document>(v.dump()));
        return out;
    }
    std::string next_number(const std::string& query) {
        Response r = call(handle_next_invoice_number, make_request("GET", "/api/next-invoice-number" + query));
        EXPECT_EQ(r.status, 200);
        return nlohmann::json::parse(r.body).at("next_invoice_number").get<std::string>();
    }
    AppData file_contents() const { return read_json<AppData>(test::read_file(dir_.path / "data.json")); }

    test::TempDir dir_;
    std::unique_ptr<AppState> state_;
};

TEST_F(DocumentEndpoints, NewIssuedSaleInvoiceMovesStock) {
    add_products({product("prod-1", "widget", 10)});
    Document sent = document("sale_invoice", {item("Widget", 3)});
    sent.grand_total = 1;  // stale; the server computes
    const Document saved = save(sent);

    EXPECT_TRUE(saved.id.starts_with("doc-")) << saved.id;
    EXPECT_EQ(saved.created_at, saved.updated_at);
    EXPECT_TRUE(std::regex_match(saved.created_at,
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
        << saved.created_at;
    EXPECT_EQ(saved.invoice_number, "INV-0001");
    EXPECT_EQ(saved.grand_total, 354);  // 300 + 9 % + 9 %
    EXPECT_EQ(saved.user_id, OptString("usr_local"));
    EXPECT_FALSE(saved.synced);

    const AppData data = snapshot();
    EXPECT_EQ(series_next(data, "sale_invoice"), 2u);
    EXPECT_EQ(data.products[0].current_stock, 7);
    EXPECT_TRUE(data.products[0].synced);  // stock moves do not touch the product's flag
    ASSERT_EQ(data.stock_adjustments.size(), 1u);
    const StockAdjustment& adj = data.stock_adjustments[0];
    EXPECT_TRUE(adj.id.starts_with("adj-"));
    EXPECT_EQ(adj.product_id, "prod-1");
    EXPECT_EQ(adj.product_name, "widget");
    EXPECT_EQ(adj.qty_change, -3);
    EXPECT_EQ(adj.remaining_stock, 7);
    EXPECT_EQ(adj.reason, "Sale Invoice INV-0001");
    EXPECT_TRUE(std::regex_match(adj.date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"))) << adj.date;
    ASSERT_EQ(data.documents.size(), 1u);
    EXPECT_TRUE(data.documents[0] == saved);

    // Written through to the file.
    const AppData on_disk = file_contents();
    ASSERT_EQ(on_disk.documents.size(), 1u);
    EXPECT_EQ(on_disk.documents[0].id, saved.id);
    EXPECT_EQ(on_disk.products[0].current_stock, 7);
}

TEST_F(DocumentEndpoints, PurchaseAddsStockAndNewestEntryComesFirst) {
    add_products({product("prod-1", "Widget", 10)});
    state().store.write([](AppData& d) {
        d.stock_adjustments.push_back({"adj-1", "prod-1", "Widget", 10, "Opening", "2026-01-01 09:00", 10, ""});
    });
    const Document saved = save(document("purchase_invoice", {item("widget", 5), item("WIDGET", 2)}));
    EXPECT_EQ(saved.invoice_number, "BILL-2026-0001");

    // Lines of one product make one ledger entry.
    const AppData data = snapshot();
    EXPECT_EQ(data.products[0].current_stock, 17);
    ASSERT_EQ(data.stock_adjustments.size(), 2u);
    EXPECT_EQ(data.stock_adjustments[0].qty_change, 7);
    EXPECT_EQ(data.stock_adjustments[0].remaining_stock, 17);
    EXPECT_EQ(data.stock_adjustments[0].reason, "Purchase Bill BILL-2026-0001");
    EXPECT_EQ(data.stock_adjustments[1].id, "adj-1");
}

TEST_F(DocumentEndpoints, SavesThatMoveNoStock) {
    struct Case {
        const char* name;
        std::vector<Product> products;
        Document doc;
    };
    const std::vector<Case> cases = {
        {"draft", {product("p1", "Widget", 10)}, document("sale_invoice", {item("Widget", 3)}, "Draft")},
        {"service", {product("p1", "Repair", 10, "service")}, document("purchase_invoice", {item("Repair", 3)})},
        // The first match decides: a service stops the search.
        {"service first",
         {product("p1", "widget", 10, "service"), product("p2", "Widget", 10)},
         document("sale_invoice", {item("Widget", 3)})},
        {"no such product", {product("p1", "Widget", 10)}, document("sale_invoice", {item("Widgets", 3)})},
        {"non-letter bytes differ", {product("p1", "Widget-1", 10)}, document("sale_invoice", {item("Widget_1", 3)})},
        {"quotation", {product("p1", "Widget", 10)}, document("quotation", {item("Widget", 3)})},
        {"credit note without sales return",
         {product("p1", "Widget", 10)},
         document("credit_note", {item("Widget", 3)})},
        {"type in capitals", {product("p1", "Widget", 10)}, document("SALE_INVOICE", {item("Widget", 3)})},
    };
    for (const Case& c : cases) {
        state().store.write([&](AppData& d) {
            d.products = c.products;
            d.documents.clear();
        });
        const Document saved = save(c.doc);
        const AppData data = snapshot();
        for (const Product& p : data.products) EXPECT_EQ(p.current_stock, 10) << c.name;
        EXPECT_TRUE(data.stock_adjustments.empty()) << c.name;
        ASSERT_EQ(data.documents.size(), 1u) << c.name;
        EXPECT_EQ(data.documents[0].id, saved.id) << c.name;
    }
}

TEST_F(DocumentEndpoints, UpdateReplacesInPlaceAndMovesTheDifference) {
    add_products({product("prod-1", "Widget", 10)});
    const Document first = save(document("quotation", {item("Widget", 1)}));
    const Document middle = save(document("sale_invoice", {item("Widget", 3)}));
    const Document last = save(document("quotation", {item("Widget", 1)}));
    ASSERT_EQ(snapshot().products[0].current_stock, 7);

    Document edit = middle;
    edit.items[0].qty = 5;
    edit.created_at = "2020-01-01T00:00:00+00:00";
    edit.updated_at = "stale";
    const Document updated = save(edit);
    EXPECT_EQ(updated.id, middle.id);
    EXPECT_EQ(updated.invoice_number, middle.invoice_number);
    EXPECT_EQ(updated.created_at, "2020-01-01T00:00:00+00:00");
    EXPECT_NE(updated.updated_at, "stale");
    EXPECT_EQ(updated.grand_total, 590);

    AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), 3u);
    EXPECT_EQ(data.documents[0].id, first.id);
    EXPECT_EQ(data.documents[1].id, middle.id);
    EXPECT_EQ(data.documents[1].items[0].qty, 5);
    EXPECT_EQ(data.documents[2].id, last.id);
    EXPECT_EQ(data.products[0].current_stock, 5);
    ASSERT_EQ(data.stock_adjustments.size(), 2u);
    EXPECT_EQ(data.stock_adjustments[0].qty_change, -2);
    EXPECT_EQ(data.stock_adjustments[0].reason, "Sale Invoice INV-0001 edited");
    EXPECT_EQ(series_next(data, "sale_invoice"), 2u);
    EXPECT_EQ(series_next(data, "quotation"), 3u);

    // Sent back without a number, it is numbered again from the counter.
    edit.revision = updated.revision;
    edit.invoice_number = "";
    EXPECT_EQ(save(edit).invoice_number, "INV-0002");
    EXPECT_EQ(series_next(snapshot(), "sale_invoice"), 3u);
}

// Whether the cloud holds a document is the sync's record: a page can
// neither set it nor lose it by saving.
TEST_F(DocumentEndpoints, ASaveKeepsWhetherTheCloudHoldsTheDocument) {
    Document sent = document("quotation", {item("Widget", 1)});
    sent.cloud_inserted = true;
    const Document fresh = save(sent);
    EXPECT_FALSE(snapshot().documents[0].cloud_inserted) << "a new document is not in the cloud";

    state_->store.write([](AppData& d) { d.documents[0].cloud_inserted = true; });
    Document edit = fresh;
    for (const bool page_says : {false, true}) {
        edit.notes = page_says ? "again" : "edited";
        edit.cloud_inserted = page_says;
        edit.revision = save(edit).revision;  // the next edit is made from the copy saved
        EXPECT_TRUE(snapshot().documents[0].cloud_inserted);
    }
}

TEST_F(DocumentEndpoints, UnknownIdIsAppendedAsSent) {
    add_products({product("prod-1", "Widget", 10)});
    Document d = document("sale_invoice", {item("Widget", 3)});
    d.id = "doc-imported";
    d.created_at = "2025-12-31T23:59:59+00:00";
    d.user_id = "usr_other";
    const Document saved = save(d);
    EXPECT_EQ(saved.id, "doc-imported");
    EXPECT_EQ(saved.created_at, "2025-12-31T23:59:59+00:00");
    EXPECT_EQ(saved.user_id, OptString("usr_other"));
    // Stored for the first time, it moves stock as a new document does.
    const AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), 1u);
    EXPECT_EQ(data.documents[0].company_id, data.active_company_id);
    EXPECT_EQ(data.products[0].current_stock, 7);
}

TEST_F(DocumentEndpoints, UnreadableBodiesStoreNothing) {
    nlohmann::json body = nlohmann::json::parse(to_json(document("sale_invoice", {item("Widget", 3)})));
    body.erase("reverse_charge");
    struct Case {
        std::string body;
        std::string message_part;
    };
    const Case cases[] = {
        {body.dump(), "missing field `reverse_charge`"},
        {"{\"id\":\"\xff\"}", "stream did not contain valid UTF-8"},
        {"not json", ""},
    };
    for (const Case& c : cases) {
        for (auto handler : {handle_save_document, handle_calculate}) {
            Response r = call(handler, make_request("POST", "/api/documents", c.body));
            EXPECT_EQ(r.status, 400) << c.body;
            const std::string error = nlohmann::json::parse(r.body).at("error").get<std::string>();
            EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
        }
    }
    const AppData data = snapshot();
    EXPECT_TRUE(data.documents.empty());
    EXPECT_EQ(series_next(data, "sale_invoice"), 1u);
}

TEST_F(DocumentEndpoints, AmountsBeyondAnyBillAreRefused) {
    add_products({product("prod-1", "Widget", 10)});
    auto with_payment = [](Document d, double paid) {
        d.payment_received = paid;
        return d;
    };
    auto percent_off = [](DocumentItem it, double discount) {
        it.discount_type = "percentage";
        it.discount = discount;
        return it;
    };
    const struct {
        const char* name;
        Document doc;
        const char* message_part;  // nullptr: taken
    } cases[] = {
        {"a quantity past 10^9", document("sale_invoice", {item("Widget", 1e9 + 1, 1)}),
         "Line 1: qty must not be more"},
        {"a far quantity and price", document("sale_invoice", {item("Widget", 1e154, 1e154)}), "Line 1: qty"},
        {"a price past 10^13", document("sale_invoice", {item("Gadget", 1), item("Widget", 1e6, 1e15)}),
         "Line 2: price must not be more"},
        {"a flat discount past 10^13", document("sale_invoice", {[] {
                                                    DocumentItem it = item("Widget", 1, 1e13);
                                                    it.discount = 2e13;
                                                    return it;
                                                }()}),
         "Line 1: discount must not be more"},
        {"a line whose tax takes it past 10^13", document("sale_invoice", {item("Widget", 1e6, 1e7)}),
         "Line 1: amount must not be more"},
        {"lines that together pass 10^13",
         document("sale_invoice", {item("Widget", 1e6, 5e6), item("Gadget", 1e6, 5e6)}),
         "grand total must not be more"},
        {"a payment past 10^13", with_payment(document("sale_invoice", {item("Widget", 1)}), 1e14),
         "payment_received must not be more"},
        {"the largest quantity at a plain price", document("sale_invoice", {item("Widget", 1e9, 1000)}), nullptr},
        {"a percentage discount", document("sale_invoice", {percent_off(item("Widget", 1e9, 1000), 50)}), nullptr},
    };
    for (const auto& c : cases) {
        for (auto handler : {handle_calculate, handle_save_document}) {
            SCOPED_TRACE(c.name);
            Response r = call(handler, make_request("POST", "/api/documents", to_json(c.doc)));
            if (c.message_part == nullptr) {
                EXPECT_EQ(r.status, 200) << r.body;
                continue;
            }
            EXPECT_EQ(r.status, 400) << r.body;
            EXPECT_NE(r.body.find(c.message_part), std::string::npos) << r.body;
        }
    }
    AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), 2u);  // the two that were taken
    for (const Document& d : data.documents) EXPECT_LE(d.grand_total, 1e13);

    // A finite document whose quantities would push a stock past the largest
    // number is refused by the quantity bound before the counter, the stock or
    // the ledger change.
    add_products({product("prod-1", "Widget", -1e308), product("prod-2", "Gadget", 10)});
    const std::size_t ledger = snapshot().stock_adjustments.size();
    const std::uint64_t counter = series_next(snapshot(), "sale_invoice");
    const std::string overflow =
        to_json(document("sale_invoice", {item("Gadget", 1), item("Widget", 4e307, 0), item("Widget", 4e307, 0)}));
    Response r = call(handle_save_document, make_request("POST", "/api/documents", overflow));
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("qty must not be more"), std::string::npos) << r.body;
    data = snapshot();
    EXPECT_EQ(data.documents.size(), 2u);
    EXPECT_EQ(data.products[0].current_stock, -1e308);
    EXPECT_EQ(data.products[1].current_stock, 10);
    EXPECT_EQ(data.stock_adjustments.size(), ledger);
    EXPECT_EQ(series_next(data, "sale_invoice"), counter);
}

TEST_F(DocumentEndpoints, ExhaustedCounterRefusesServerNumbering) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    set_counter("quotation", max);
    Response r = call(handle_save_document, make_request("POST", "/api/documents", to_json(document("quotation", {}))));
    EXPECT_EQ(r.status, 400);
    EXPECT_TRUE(snapshot().documents.empty());
    EXPECT_EQ(series_next(snapshot(), "quotation"), max);
    // The refusal leaves the store usable: a document with its own number still saves.
    Document own = document("quotation", {});
    own.invoice_number = "QT-OWN-1";
    EXPECT_EQ(save(own).invoice_number, "QT-OWN-1");
}

TEST_F(DocumentEndpoints, PaymentKeepsItsAmount) {
    Document pay = document("inward_payment", {});
    pay.payment_received = 2500.75;
    pay.grand_total = 2500.75;
    const Document saved = save(pay);
    EXPECT_EQ(saved.invoice_number, "RCP-2026-0001");
    EXPECT_EQ(saved.grand_total, 2500.75);
    EXPECT_EQ(saved.total_taxable, 2500.75);
    EXPECT_EQ(saved.round_off, 0);
    EXPECT_EQ(saved.amount_in_words, "Rupees Two Thousand Five Hundred and Seventy Five Paise Only");
    EXPECT_EQ(snapshot().documents[0].grand_total, 2500.75);
}

TEST_F(DocumentEndpoints, DeleteRemovesOnlyThatDocumentAndReversesItsStock) {
    add_products({product("prod-1", "Widget", 10)});
    const Document a = save(document("quotation", {}));
    const Document b = save(document("purchase_invoice", {item("Widget", 2)}));
    const Document c = save(document("quotation", {}));

    Response r = call(handle_delete_document, make_request("DELETE", "/api/documents/" + b.id));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"success":true})");
    const AppData data = snapshot();
    ASSERT_EQ(data.documents.size(), 2u);
    EXPECT_EQ(data.documents[0].id, a.id);
    EXPECT_EQ(data.documents[1].id, c.id);
    // The stock comes back with a ledger entry; the counter stays.
    EXPECT_EQ(data.products[0].current_stock, 10);
    ASSERT_EQ(data.stock_adjustments.size(), 2u);
    EXPECT_EQ(data.stock_adjustments[0].qty_change, -2);
    EXPECT_EQ(data.stock_adjustments[0].reason, "Purchase Bill BILL-2026-0001 deleted");
    EXPECT_EQ(series_next(data, "purchase_invoice"), 2u);
    EXPECT_EQ(file_contents().documents.size(), 2u);

    for (const std::string& missing : std::vector<std::string>{"doc-404", "", b.id}) {
        Response again = call(handle_delete_document, make_request("DELETE", "/api/documents/" + missing));
        EXPECT_EQ(again.status, 200);
        EXPECT_EQ(again.body, R"({"success":true})");
    }
    EXPECT_EQ(snapshot().documents.size(), 2u);
}

TEST_F(DocumentEndpoints, ReadOne) {
    const Document saved = save(document("quotation", {item("Widget", 1)}));
    Response r = call(handle_get_document, make_request("GET", "/api/documents/" + saved.id));
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(read_json<Document>(r.body) == saved);

    for (const std::string& id : std::vector<std::string>{"doc-404", "", saved.id + "x", saved.id.substr(1)}) {
        Response missing = call(handle_get_document, make_request("GET", "/api/documents/" + id));
        EXPECT_EQ(missing.status, 404) << id;
        EXPECT_EQ(missing.body, R"({"error":"Document not found"})");
    }
}

TEST_F(DocumentEndpoints, ListFiltersByType) {
    EXPECT_EQ(call(handle_list_documents, make_request("GET", "/api/documents")).body, "[]");
    const Document q1 = save(document("quotation", {}));
    const Document s = save(document("sale_invoice", {item("Labour", 1)}));
    const Document q2 = save(document("quotation", {}));

    struct Case {
        std::string target;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"/api/documents", {q1.id, s.id, q2.id}},
        {"/api/documents?type=quotation", {q1.id, q2.id}},
        {"/api/documents?type=", {q1.id, s.id, q2.id}},
        {"/api/documents?page=2&type=sale_invoice&type=quotation", {s.id}},
        {"/api/documents?doc_type=quotation", {q1.id, s.id, q2.id}},
        {"/api/documents?type=Quotation", {}},
        {"/api/documents?type=sale%5Finvoice", {}},  // not decoded
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const Document& d : list(c.target)) ids.push_back(d.id);
        EXPECT_EQ(ids, c.ids) << c.target;
    }
}

TEST_F(DocumentEndpoints, NextNumberPreview) {
    set_counter("purchase_invoice", 9);
    set_counter("sale_invoice", 7);
    EXPECT_EQ(next_number("?type=purchase_invoice&date=2026-05-01"), "BILL-2026-0009");
    EXPECT_EQ(next_number("?type=purchase_invoice&date=2026-05-01"), "BILL-2026-0009");
    EXPECT_EQ(next_number("?type=sale_invoice&date=2026-05-01"), "INV-0007");
    EXPECT_EQ(next_number("?type=sale_invoice&date=2027-05-01"), "INV-0001");  // a new financial year
    EXPECT_EQ(next_number("?type=quotation&date=2026-05-01"), "QT-2026-0001");
    EXPECT_EQ(next_number("?type=unknown&date=2026-05-01"), "INV-0001");  // a series of its own
    EXPECT_EQ(series_next(snapshot(), "purchase_invoice"), 9u);

    state().store.write([](AppData& d) { d.profile.invoice_prefix = "A\"B\\"; });
    EXPECT_EQ(next_number("?type=sale_invoice&date=2026-05-01"), "A\"B\\0007");
}

TEST_F(DocumentEndpoints, CalculateStoresNothing) {
    Document d = document("sale_invoice", {item("Widget", 2, 500)});
    d.id = "doc-editing";
    d.invoice_number = "INV-0042";
    d.created_at = "then";
    d.place_of_supply = "Karnataka ( 29 )";
    Response r = call(handle_calculate, make_request("POST", "/api/calculate", to_json(d)));
    ASSERT_EQ(r.status, 200) << r.body;
    const Document computed = read_json<Document>(r.body);
    EXPECT_EQ(computed.total_igst, 180);
    EXPECT_EQ(computed.grand_total, 1180);
    EXPECT_EQ(computed.id, "doc-editing");
    EXPECT_EQ(computed.invoice_number, "INV-0042");
    EXPECT_EQ(computed.created_at, "then");
    EXPECT_EQ(computed.user_id, std::nullopt);

    const AppData data = snapshot();
    EXPECT_TRUE(data.documents.empty());
    EXPECT_EQ(series_next(data, "sale_invoice"), 1u);
    EXPECT_EQ(list("/api/documents").size(), 0u);
}

// The editor fills a new document with the previewed number; saving it must
// use up that number so the next new document gets another one.
TEST_F(DocumentEndpoints, PreviewedNumberIsConsumedOnce) {
    std::set<std::string> numbers;
    for (int i = 0; i < 3; ++i) {
        Document d = document("sale_invoice", {item("Labour", 1)});
        d.invoice_number = next_number("?type=sale_invoice");
        numbers.insert(save(d).invoice_number);
    }
    EXPECT_EQ(numbers, (std::set<std::string>{"INV-0001", "INV-0002", "INV-0003"}));
    EXPECT_EQ(series_next(snapshot(), "sale_invoice"), 4u);

    // A server-numbered document after them continues the sequence.
    EXPECT_EQ(save(document("sale_invoice", {item("Labour", 1)})).invoice_number, "INV-0004");
    // Re-saving an existing document with the current preview does not consume it.
    Document existing = snapshot().documents[0];
    existing.invoice_number = next_number("?type=sale_invoice");
    save(existing);
    EXPECT_EQ(series_next(snapshot(), "sale_invoice"), 5u);
}

TEST_F(DocumentEndpoints, ConcurrentSavesGetDistinctNumbersAndConsistentStock) {
    add_products({product("prod-1", "Widget", 100)});
    constexpr int kThreads = 20;
    std::vector<std::thread> threads;
    std::vector<Response> answers(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            const std::string body = to_json(document("sale_invoice", {item("Widget", 1)}));
            answers[i] = call(handle_save_document, make_request("POST", "/api/documents", body));
        });
    }
    for (std::thread& t : threads) t.join();

    std::set<std::string> numbers, ids;
    for (const Response& r : answers) {
        ASSERT_EQ(r.status, 200) << r.body;
        const Document d = read_json<Document>(r.body);
        numbers.insert(d.invoice_number);
        ids.insert(d.id);
    }
    EXPECT_EQ(numbers.size(), std::size_t{kThreads});
    EXPECT_EQ(ids.size(), std::size_t{kThreads});

    const AppData on_disk = file_contents();
    EXPECT_EQ(on_disk.documents.size(), std::size_t{kThreads});
    EXPECT_EQ(series_next(on_disk, "sale_invoice"), kThreads + 1u);
    EXPECT_EQ(on_disk.products[0].current_stock, 100 - kThreads);
    ASSERT_EQ(on_disk.stock_adjustments.size(), std::size_t{kThreads});
    // Each ledger entry matches the stock right after its own movement.
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(on_disk.stock_adjustments[i].remaining_stock, 100 - kThreads + i);
}

TEST(QueryType, FirstTypePartWins) {
    struct Case {
        const char* query;
        std::optional<std::string_view> value;
    };
    const Case cases[] = {
        {"", std::nullopt},         {"type=quotation", "quotation"}, {"type=", ""},
        {"a=1&type=x&type=y", "x"}, {"subtype=x", std::nullopt},     {"&type=x", "x"},
        {"type", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(query_type(c.query), c.value) << c.query;
}

}  // namespace
}  // namespace cq
