// Documents over their whole life, through the real server: stock and ledger
// on every save, status change and delete; refusals; numbers; companies.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <functional>
#include <map>

#include "api/document_fixtures.hpp"
#include "api/test_server.hpp"
#include "books/store_upgrade.hpp"

namespace cq::test {
namespace {

using nlohmann::json;

AppData snapshot(TestServer& server) {
    return server.state().store.read([](const AppData& d) { return d; });
}

double stock_of(const AppData& d, const std::string& name) {
    for (const Product& p : d.products)
        if (p.name == name) return p.current_stock;
    ADD_FAILURE() << "no product " << name;
    return 0;
}

struct Entry {
    std::string product;
    double qty;
    std::string reason;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.product << " " << e.qty << " \"" << e.reason << "\"}";
}

// A server with the goods Widget (stock 10) and Gadget (20) and the service Repair.
class Life : public ::testing::Test {
protected:
    void SetUp() override {
        server_.state().store.write([](AppData& d) {
            d.profile.state_code = "27";
            d.products = {product("p-w", "Widget", 10), product("p-g", "Gadget", 20),
                          product("p-r", "Repair", 0, "service")};
        });
    }

    // Posts a document; answers the stored one (failing the test on a refusal).
    Document save(const Document& d) {
        HttpReply r = server_.request("POST", "/api/documents", to_json(d));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? read_json<Document>(r.body) : d;
    }
    HttpReply post(const std::string& path, const std::string& body) { return server_.request("POST", path, body); }
    json get(const std::string& path) {
        HttpReply r = server_.request("GET", path);
        EXPECT_EQ(r.status, 200) << path << ": " << r.body;
        return json::parse(r.body);
    }

    TestServer server_;
};

TEST_F(Life, StockFollowsEveryEvent) {
    std::map<std::string, Document> docs;  // by label, as last stored
    auto edit = [&](const std::string& label, auto change) {
        Document d = docs.at(label);
        change(d);
        docs[label] = save(d);
    };
    auto create = [&](const std::string& label, Document d) { docs[label] = save(d); };
    Document credit = document("credit_note", {item("Widget", 1)});
    credit.reason = "Sales Return";
    Document discount_note = document("credit_note", {item("Widget", 1)});
    discount_note.reason = "Post Sale Discount";

    struct Step {
        const char* event;
        std::function<void()> act;
        double widget, gadget;
        std::vector<Entry> entries;  // the ledger entries the step adds, in the order made
    };
    const std::vector<Step> steps = {
        {"sale saved as draft",
         [&] { create("sale", document("sale_invoice", {item("Widget", 3)}, "Draft")); },
         10,
         20,
         {}},
        {"draft issued",
         [&] { edit("sale", [](Document& d) { d.status = "Issued"; }); },
         7,
         20,
         {{"Widget", -3, "Sale Invoice INV-0001 issued"}}},
        {"issued quantity raised",
         [&] { edit("sale", [](Document& d) { d.items[0].qty = 5; }); },
         5,
         20,
         {{"Widget", -2, "Sale Invoice INV-0001 edited"}}},
        {"line moved to another product",
         [&] { edit("sale", [](Document& d) {
                   d.items = {item("gadget", 2), item("Repair", 1)};
               }); },
         10,
         18,
         {{"Gadget", -2, "Sale Invoice INV-0001 edited"}, {"Widget", 5, "Sale Invoice INV-0001 edited"}}},
        {"edit without quantity change", [&] { edit("sale", [](Document& d) { d.notes = "thanks"; }); }, 10, 18, {}},
        {"cancelled",
         [&] { edit("sale", [](Document& d) { d.status = "Cancelled"; }); },
         10,
         20,
         {{"Gadget", 2, "Sale Invoice INV-0001 cancelled"}}},
        {"cancelled again", [&] { edit("sale", [](Document& d) { d.notes = "void"; }); }, 10, 20, {}},
        {"reissued",
         [&] { edit("sale", [](Document& d) { d.status = "Issued"; }); },
         10,
         18,
         {{"Gadget", -2, "Sale Invoice INV-0001 reissued"}}},
        {"issued sale cannot be deleted",
         [&] { EXPECT_EQ(server_.request("DELETE", "/api/documents/" + docs.at("sale").id).status, 409); },
         10,
         18,
         {}},
        {"purchase issued",
         [&] {
             create("bill", document("purchase_invoice", {item("Widget", 4), item("widget", 1)}));
         },
         15,
         18,
         {{"Widget", 5, "Purchase Bill BILL-2026-0001"}}},
        {"sales return",
         [&] { create("return", credit); },
         16,
         18,
         {{"Widget", 1, "Credit Note CN-2026-0001 sales return"}}},
        {"credit note for a discount", [&] { create("discount", discount_note); }, 16, 18, {}},
        {"return turned into another reason",
         [&] { edit("return", [](Document& d) { d.reason = "Other"; }); },
         15,
         18,
         {{"Widget", -1, "Credit Note CN-2026-0001 edited"}}},
        {"issued sale deleted through the API is kept",
         [&] {
             create("sale2", document("sale_invoice", {item("Gadget", 6)}));
             EXPECT_EQ(server_.request("DELETE", "/api/documents/" + docs.at("sale2").id).status, 409);
         },
         15,
         12,
         {{"Gadget", -6, "Sale Invoice INV-0002"}}},
        {"draft deleted",
         [&] {
             create("draft", document("sale_invoice", {item("Gadget", 6)}, "Draft"));
             server_.request("DELETE", "/api/documents/" + docs.at("draft").id);
         },
         15,
         12,
         {}},
        {"purchase deleted",
         [&] { EXPECT_EQ(server_.request("DELETE", "/api/documents/" + docs.at("bill").id).status, 200); },
         10,
         12,
         {{"Widget", -5, "Purchase Bill BILL-2026-0001 deleted"}}},
    };

    std::size_t ledger_size = 0;
    for (const Step& step : steps) {
        step.act();
        const AppData d = snapshot(server_);
        EXPECT_EQ(stock_of(d, "Widget"), step.widget) << step.event;
        EXPECT_EQ(stock_of(d, "Gadget"), step.gadget) << step.event;
        EXPECT_EQ(stock_of(d, "Repair"), 0) << step.event;
        ASSERT_GE(d.stock_adjustments.size(), ledger_size) << step.event;
        std::vector<Entry> added;
        for (std::size_t i = d.stock_adjustments.size() - ledger_size; i-- > 0;) {
            const StockAdjustment& a = d.stock_adjustments[i];
            added.push_back({a.product_name, a.qty_change, a.reason});
        }
        EXPECT_EQ(added, step.entries) << step.event;
        ledger_size = d.stock_adjustments.size();
    }
    // Each entry's remaining stock is the product's stock right after it.
    const AppData d = snapshot(server_);
    std::map<std::string, double> running = {{"Widget", 10}, {"Gadget", 20}};
    for (auto it = d.stock_adjustments.rbegin(); it != d.stock_adjustments.rend(); ++it) {
        running[it->product_name] += it->qty_change;
        EXPECT_EQ(it->remaining_stock, running[it->product_name]) << it->reason;
    }
    // Cancelling kept documents, and issued sales cannot be deleted; deleting
    // removed the draft and the purchase.
    EXPECT_EQ(d.documents.size(), 4u);
}

TEST_F(Life, NewProductOpeningStockStartsTheLedger) {
    Product p = product("", "Bolt", 25);
    HttpReply r = post("/api/products", to_json(p));
    ASSERT_EQ(r.status, 200) << r.body;
    const Product saved = read_json<Product>(r.body);
    AppData d = snapshot(server_);
    ASSERT_EQ(d.stock_adjustments.size(), 1u);
    EXPECT_EQ(d.stock_adjustments[0].product_id, saved.id);
    EXPECT_EQ(d.stock_adjustments[0].reason, "Opening stock");
    EXPECT_EQ(d.stock_adjustments[0].qty_change, 25);
    EXPECT_EQ(d.stock_adjustments[0].remaining_stock, 25);

    // Saving it again, or a new product without stock, adds nothing.
    EXPECT_EQ(post("/api/products", r.body).status, 200);
    EXPECT_EQ(post("/api/products", to_json(product("", "Nut", 0))).status, 200);
    EXPECT_EQ(snapshot(server_).stock_adjustments.size(), 1u);
}

TEST_F(Life, ImpossibleInputIsRefusedAndChangesNothing) {
    const Document stored = save(document("sale_invoice", {item("Widget", 1)}));
    Document taken_number = document("sale_invoice", {item("Widget", 1)});
    taken_number.invoice_number = stored.invoice_number;

    auto doc_with = [](std::function<void(Document&)> change) {
        Document d = document("sale_invoice", {item("Widget", 1), item("Gadget", 2)});
        change(d);
        return to_json(d);
    };
    auto product_with = [](std::function<void(Product&)> change) {
        Product p = product("", "Bolt", 5);
        change(p);
        return to_json(p);
    };
    auto with_id = [](const char* id, auto record) {
        record.id = id;
        record.name = "Sample";
        return to_json(record);
    };
    Profile long_prefix = record_defaults<Profile>();
    long_prefix.id = "comp-long";
    long_prefix.invoice_prefix = "INVOICE/{FY}/";

    struct Case {
        const char* path;
        std::string body;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"/api/documents", doc_with([](Document& d) { d.items[0].qty = -1; }), 400, "Line 1: qty must not be negative"},
        {"/api/calculate", doc_with([](Document& d) { d.items[0].qty = -1; }), 400, "Line 1: qty must not be negative"},
        {"/api/documents", doc_with([](Document& d) { d.items[1].price = -0.01; }), 400,
         "Line 2: price must not be negative"},
        {"/api/documents", doc_with([](Document& d) { d.items[1].discount = -5; }), 400,
         "Line 2: discount must not be negative"},
        {"/api/documents", doc_with([](Document& d) {
             d.items[0].discount_type = "percentage";
             d.items[0].discount = 100.5;
         }),
         400, "Line 1: discount must not be more than 100%"},
        {"/api/documents", doc_with([](Document& d) { d.items[0].tax_rate = 101; }), 400,
         "Line 1: tax_rate must be between 0 and 100"},
        {"/api/documents", doc_with([](Document& d) { d.items[1].tax_rate = -1; }), 400,
         "Line 2: tax_rate must be between 0 and 100"},
        {"/api/documents", doc_with([](Document& d) { d.id = "doc-1"; }), 400,
         "id doc-1 is reserved for sample data: save the document without an id"},
        {"/api/documents", doc_with([](Document& d) { d.invoice_number = "INV-00000000000001"; }), 400,
         "Number INV-00000000000001 is not valid: use at most 16 characters of A-Z, a-z, 0-9, / and -"},
        {"/api/documents", doc_with([](Document& d) {
             d.doc_type = "debit_note";
             d.invoice_number = "DN 7";
         }),
         400, "Number DN 7 is not valid: use at most 16 characters of A-Z, a-z, 0-9, / and -"},
        {"/api/documents", to_json(taken_number), 409, "Number INV-0001 is already used by another Sale Invoice"},
        {"/api/products", product_with([](Product& p) { p.price = -1; }), 400, "price must not be negative"},
        {"/api/products", product_with([](Product& p) { p.purchase_price = -1; }), 400,
         "purchase_price must not be negative"},
        {"/api/products", product_with([](Product& p) { p.tax_rate = 128; }), 400,
         "tax_rate must be between 0 and 100"},
        {"/api/products", with_id("prod-3", product("", "", 0)), 400,
         "id prod-3 is reserved for sample data: save the record without an id"},
        {"/api/customers", with_id("cust-2", record_defaults<Customer>()), 400,
         "id cust-2 is reserved for sample data: save the record without an id"},
        {"/api/suppliers", with_id("sup-1", record_defaults<Supplier>()), 400,
         "id sup-1 is reserved for sample data: save the record without an id"},
        {"/api/transporters", with_id("tr-1", record_defaults<Transporter>()), 400,
         "id tr-1 is reserved for sample data: save the record without an id"},
        {"/api/companies", to_json(long_prefix), 400,
         "invoice_prefix is too long: it must leave 4 of the number's 16 characters for the counter"},
        {"/api/profile", to_json(long_prefix), 400,
         "invoice_prefix is too long: it must leave 4 of the number's 16 characters for the counter"},
    };
    const std::string before = server_.state().store.file_text();
    for (const Case& c : cases) {
        HttpReply r = post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.error;
        EXPECT_EQ(json::parse(r.body).value("error", ""), c.error) << c.path;
    }
    EXPECT_EQ(server_.state().store.file_text(), before);
}

TEST_F(Life, NumberRules) {
    const Document first = save(document("sale_invoice", {item("Labour", 1)}));
    ASSERT_EQ(first.invoice_number, "INV-0001");

    // Accepted: the stored number sent again, a supplier's number twice, the
    // same number in another type, numbers outside the GST form on other types.
    Document again = first;
    again.notes = "edited";
    EXPECT_EQ(save(again).invoice_number, "INV-0001");
    for (int i = 0; i < 2; ++i) {
        Document bill = document("purchase_invoice", {});
        bill.invoice_number = "SUPPLIER INVOICE NO 0001";
        EXPECT_EQ(save(bill).invoice_number, "SUPPLIER INVOICE NO 0001");
    }
    Document quote = document("quotation", {});
    quote.invoice_number = "INV-0001";
    EXPECT_EQ(save(quote).invoice_number, "INV-0001");

    // Older stores may already hold duplicates: each stays editable with its number.
    Document dup = first;
    dup.id = "doc-older";
    server_.state().store.write([&](AppData& d) { d.documents.push_back(dup); });
    dup.notes = "still editable";
    EXPECT_EQ(save(dup).invoice_number, "INV-0001");
    // But moving a document onto a taken number is refused.
    Document moved = save(document("sale_invoice", {item("Labour", 1)}));
    ASSERT_EQ(moved.invoice_number, "INV-0002");
    moved.invoice_number = "INV-0001";
    HttpReply r = post("/api/documents", to_json(moved));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.body, R"({"error":"Number INV-0001 is already used by another Sale Invoice"})");

    // The preview skips numbers already taken in the series: with the counter
    // at 3, a document typed in as INV-0004 is passed over once INV-0003 is used.
    Document typed = document("sale_invoice", {item("Labour", 1)});
    typed.invoice_number = "INV-0004";
    save(typed);
    EXPECT_EQ(get("/api/next-invoice-number?type=sale_invoice")["next_invoice_number"], "INV-0003");
    Document previewed = document("sale_invoice", {item("Labour", 1)});
    previewed.invoice_number = "INV-0003";
    save(previewed);
    EXPECT_EQ(get("/api/next-invoice-number?type=sale_invoice")["next_invoice_number"], "INV-0005");
    EXPECT_EQ(save(document("sale_invoice", {item("Labour", 1)})).invoice_number, "INV-0005");
}

TEST_F(Life, NumbersCarryTheFinancialYearOfTheirDate) {
    struct Case {
        const char* type;
        const char* date;
        const char* prefix;  // the company's
        const char* number;
    };
    const Case cases[] = {
        {"credit_note", "2027-05-10", "INV-", "CN-2027-0001"},
        {"credit_note", "2027-03-31", "INV-", "CN-2026-0001"},
        {"credit_note", "2027-03-01", "INV-", "CN-2026-0002"},
        {"purchase_invoice", "2026-04-01", "INV-", "BILL-2026-0001"},
        {"sale_invoice", "2026-06-30", "INV/{FY}/", "INV/26-27/0001"},
        {"sale_invoice", "2028-01-15", "INV/{FY}/", "INV/27-28/0001"},
        // The series of a company, type and year goes on when its prefix changes.
        {"sale_invoice", "2026-06-30", "INV-", "INV-0002"},
    };
    for (const Case& c : cases) {
        server_.state().store.write([&](AppData& d) { d.profile.invoice_prefix = c.prefix; });
        const std::string query = std::string("?type=") + c.type + "&date=" + c.date;
        EXPECT_EQ(get("/api/next-invoice-number" + query)["next_invoice_number"], c.number) << query;
        Document d = document(c.type, {item("Labour", 1)});
        d.date = c.date;
        EXPECT_EQ(save(d).invoice_number, c.number) << query;
    }

    // Without a date, or with one that is not a date, today's local date decides.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    const int fy = tm.tm_mon >= 3 ? tm.tm_year + 1900 : tm.tm_year + 1899;
    const std::string expected = "QT-" + std::to_string(fy) + "-0001";
    EXPECT_EQ(get("/api/next-invoice-number?type=quotation")["next_invoice_number"], expected);
    EXPECT_EQ(get("/api/next-invoice-number?type=quotation&date=31/03/2027")["next_invoice_number"], expected);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    const json year = get("/api/financial-year");
    EXPECT_EQ(year["today"], today);
    EXPECT_EQ(year["financial_year"], std::to_string(fy) + "-" + std::to_string((fy + 1) % 100));
}

TEST_F(Life, EachCompanyKeepsItsOwnDocuments) {
    // Company A (the first) is in Maharashtra; company B in Karnataka.
    Profile b = record_defaults<Profile>();
    b.id = "comp-b";
    b.company_name = "B Works";
    b.state_code = "29";
    b.invoice_prefix = "B-";
    server_.state().store.write([&](AppData& d) { d.companies = {d.profile, b}; });
    const std::string a_id = snapshot(server_).profile.id;

    const Document a_doc = save(document("sale_invoice", {item("Widget", 1)}));  // to Maharashtra: intra-state
    EXPECT_EQ(a_doc.company_id, a_id);
    EXPECT_GT(a_doc.total_cgst, 0);

    ASSERT_EQ(post("/api/companies/switch", R"({"company_id":"comp-b"})").status, 200);
    const Document b_doc = save(document("sale_invoice", {item("Gadget", 1)}));
    EXPECT_EQ(b_doc.company_id, "comp-b");
    EXPECT_EQ(b_doc.invoice_number, "B-0001");  // its own series
    EXPECT_GT(b_doc.total_igst, 0);             // Karnataka to Maharashtra

    // Lists and figures cover the active company; any document is found by id.
    auto ids = [&](const std::string& path) {
        std::vector<std::string> out;
        for (const json& d : get(path)) out.push_back(d["id"]);
        return out;
    };
    EXPECT_EQ(ids("/api/documents"), std::vector<std::string>{b_doc.id});
    EXPECT_EQ(ids("/api/documents?type=sale_invoice"), std::vector<std::string>{b_doc.id});
    const json overview = get("/api/overview");
    EXPECT_EQ(overview["total_invoices"], 1);
    EXPECT_EQ(overview["total_revenue"], b_doc.grand_total);
    ASSERT_EQ(overview["recent_invoices"].size(), 1u);
    EXPECT_EQ(overview["recent_invoices"][0]["id"], b_doc.id);
    EXPECT_EQ(get("/api/documents/" + a_doc.id)["company_id"], a_id);

    // Re-saved while B is active, A's document keeps its company and A's
    // intra-state tax, even when it claims another company.
    Document edit = a_doc;
    edit.company_id = "comp-b";
    edit.items[0].qty = 2;
    const Document resaved = save(edit);
    EXPECT_EQ(resaved.company_id, a_id);
    EXPECT_EQ(resaved.total_igst, 0);
    EXPECT_EQ(resaved.total_cgst, 2 * a_doc.total_cgst);
    // Numbered again from the counter, it takes A's prefix.
    edit.revision = resaved.revision;
    edit.invoice_number = "";
    EXPECT_EQ(save(edit).invoice_number, "INV-0002");
    // The same number may be used by each company.
    Document same = document("sale_invoice", {item("Labour", 1)});
    same.invoice_number = "INV-0002";
    EXPECT_EQ(save(same).company_id, "comp-b");

    ASSERT_EQ(post("/api/companies/switch", json{{"company_id", a_id}}.dump()).status, 200);
    EXPECT_EQ(ids("/api/documents"), std::vector<std::string>{a_doc.id});
}

TEST(StoreLoad, DocumentsWithoutCompanyGetTheActiveOneOnce) {
    TempDir dir;
    AppData data = new_store();
    data.active_company_id = "comp-7";
    data.profile.id = "comp-7";
    Document old = document("quotation", {});
    old.id = "doc-old";
    Document owned = old;
    owned.id = "doc-owned";
    owned.company_id = "comp-2";
    data.documents = {old, owned, old};
    data.documents[2].id = "doc-old-2";
    write_file(dir.path / "data.json", to_json(data));

    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    const AppData loaded = load_store(
        dir.path / "data.json", {}, [](const std::string& l) { sink->push_back(l); }, nullptr, nullptr, upgrade_store);
    ASSERT_EQ(loaded.documents.size(), 3u);
    EXPECT_EQ(loaded.documents[0].company_id, "comp-7");
    EXPECT_EQ(loaded.documents[1].company_id, "comp-2");
    EXPECT_EQ(loaded.documents[2].company_id, "comp-7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "2 stored document(s) had no company; given the active company comp-7");
}

}  // namespace
}  // namespace cq::test
