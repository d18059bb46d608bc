// The bounds of the amounts and quantities that master records and stock
// adjustments bring, and the rule for identifiers new to the store, through
// the real server and its routes: what is refused is refused with 400 naming
// the field and changes nothing; what a store already holds stays readable,
// replaceable and deletable by its identifier, whatever its form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/document_fixtures.hpp"
#include "api/test_server.hpp"
#include "store/json_write.hpp"

using namespace cq;
using namespace cq::test;
using nlohmann::json;

namespace {

const json kCustomer = {
    {"id", ""},      {"name", "Asha Traders"},      {"gstin", ""},       {"pan", ""}, {"email", ""}, {"phone", ""},
    {"address", ""}, {"state_name", "Maharashtra"}, {"state_code", "27"}};
const json kProduct = {{"id", ""},     {"name", "Widget"}, {"sku", ""},      {"hsn_sac", "8471"},
                       {"uom", "PCS"}, {"price", 250},     {"tax_rate", 18}, {"description", ""}};
const json kTransporter = {
    {"id", ""}, {"name", "Fast Roadways"}, {"transport_id", ""}, {"vehicle_no", ""}, {"phone", ""}};
const json kCompany = {{"id", ""},
                       {"company_name", "Beta Traders"},
                       {"gstin", ""},
                       {"pan", ""},
                       {"business_address", ""},
                       {"state_name", "Maharashtra"},
                       {"state_code", "27"},
                       {"company_phone", ""},
                       {"company_email", ""},
                       {"bank_name", ""},
                       {"bank_account_no", ""},
                       {"bank_ifsc", ""},
                       {"bank_branch", ""},
                       {"upi_id", ""},
                       {"invoice_prefix", "BT-"},
                       {"default_terms", ""},
                       {"default_notes", ""}};

json with(json record, const std::string& key, json value) {
    record[key] = std::move(value);
    return record;
}

json quotation(const std::string& id, const std::vector<std::string>& line_ids) {
    std::vector<DocumentItem> lines;
    for (const std::string& line_id : line_ids) {
        DocumentItem it = item("Widget", 1);
        it.id = line_id;
        lines.push_back(it);
    }
    Document d = document("quotation", lines);
    d.id = id;
    return json::parse(to_json(d));
}

std::string error_of(const HttpReply& r) { return json::parse(r.body).value("error", std::string()); }

std::size_t count(TestServer& server, const std::string& list_path) {
    return json::parse(server.request("GET", list_path).body).size();
}

TEST(RecordBounds, MasterAmountsAndQuantitiesBeyondTheBooksAreRefusedNamingTheField) {
    struct Case {
        const char* name;
        const char* path;
        json body;
        const char* field;  // named by the refusal; nullptr: stored
    };
    const Case cases[] = {
        {"opening balance 1e308", "/api/customers", with(kCustomer, "opening_balance", 1e308), "opening_balance"},
        {"opening balance -1e308", "/api/customers", with(kCustomer, "opening_balance", -1e308), "opening_balance"},
        {"opening balance a paisa past 10^13", "/api/suppliers", with(kCustomer, "opening_balance", 10000000000000.01),
         "opening_balance"},
        {"opening balance of 10^13", "/api/customers", with(kCustomer, "opening_balance", 1e13), nullptr},
        {"opening balance of -10^13 (an advance)", "/api/suppliers", with(kCustomer, "opening_balance", -1e13),
         nullptr},
        {"price 1e308", "/api/products", with(kProduct, "price", 1e308), "price"},
        {"purchase price past 10^13", "/api/products", with(kProduct, "purchase_price", 2e13), "purchase_price"},
        {"opening stock 1e308", "/api/products", with(kProduct, "current_stock", 1e308), "current_stock"},
        {"opening stock -1e10", "/api/products", with(kProduct, "current_stock", -1e10), "current_stock"},
        {"low-stock threshold past 10^9", "/api/products", with(kProduct, "low_stock_threshold", 1e12),
         "low_stock_threshold"},
        {"price of 10^13", "/api/products", with(kProduct, "price", 1e13), nullptr},
        {"opening stock of 10^9", "/api/products", with(kProduct, "current_stock", 1e9), nullptr},
    };
    TestServer server;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = count(server, c.path);
        const HttpReply r = server.request("POST", c.path, c.body.dump());
        if (c.field == nullptr) {
            EXPECT_EQ(r.status, 200) << r.body;
            EXPECT_EQ(count(server, c.path), before + 1);
            continue;
        }
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_EQ(error_of(r).rfind(std::string(c.field) + " must not be more than", 0), 0u) << r.body;
        EXPECT_EQ(count(server, c.path), before);
    }
    // What was refused left no trace in the books either: the opening balances
    // the outstanding list shows are the two stored ones.
    const AppData data = server.state().store.read([](const AppData& d) { return d; });
    ASSERT_EQ(data.customers.size(), 1u);
    EXPECT_EQ(data.customers[0].opening_balance, 1e13);
    ASSERT_EQ(data.products.size(), 2u);
    EXPECT_EQ(data.products[1].current_stock, 1e9);
    EXPECT_EQ(data.stock_adjustments.size(), 1u);  // the one opening stock taken

    // A product saved again keeps the stock it holds, whatever is sent: the
    // sent figure is not the opening stock and is not refused.
    json again = json::parse(server.request("GET", "/api/products").body)[1];
    again["current_stock"] = 1e308;
    const HttpReply kept = server.request("POST", "/api/products", again.dump());
    EXPECT_EQ(kept.status, 200) << kept.body;
    EXPECT_EQ(json::parse(kept.body)["current_stock"], 1e9);
}

TEST(RecordBounds, StockAdjustmentsBeyondTheQuantityBoundAreRefused) {
    TestServer server;
    const std::string id = json::parse(server.request("POST", "/api/products", kProduct.dump()).body)["id"];
    struct Case {
        double qty_change;
        int status;
        double stock_after;
    };
    const Case cases[] = {
        {1e9, 200, 1e9}, {-1e9, 200, 0},   {1e9 + 1, 400, 0}, {-1e9 - 1, 400, 0},
        {1e308, 400, 0}, {-1e308, 400, 0}, {0.5, 200, 0.5},
    };
    std::size_t ledger = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.qty_change);
        const json body = {{"product_id", id}, {"qty_change", c.qty_change}, {"reason", "count"}};
        const HttpReply r = server.request("POST", "/api/inventory/adjust", body.dump());
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 200) ++ledger;
        else EXPECT_EQ(error_of(r).rfind("qty_change must not be more than", 0), 0u) << r.body;
        const AppData data = server.state().store.read([](const AppData& d) { return d; });
        EXPECT_EQ(data.products[0].current_stock, c.stock_after);
        EXPECT_EQ(data.stock_adjustments.size(), ledger);
    }
}

// One route that creates records, the prefix of its ids and a valid body
// with an empty id.
struct Creating {
    const char* path;
    const char* prefix;
    json body;
    const char* list;  // where the records are listed
};

std::vector<Creating> creating_routes() {
    return {
        {"/api/customers", "cust-", kCustomer, "/api/customers"},
        {"/api/suppliers", "sup-", kCustomer, "/api/suppliers"},
        {"/api/products", "prod-", kProduct, "/api/products"},
        {"/api/transporters", "tr-", kTransporter, "/api/transporters"},
        {"/api/companies", "comp-", kCompany, ""},
        {"/api/documents", "doc-", quotation("", {"item-1"}), "/api/documents"},
    };
}

std::size_t records_at(TestServer& server, const Creating& route) {
    if (std::string(route.list).empty())
        return json::parse(server.request("GET", "/api/companies").body)["companies"].size();
    return count(server, route.list);
}

TEST(RecordIds, NewIdsOfEveryKindFollowTheRule) {
    struct IdCase {
        const char* name;
        std::string tail;    // after the kind's prefix
        bool whole = false;  // `tail` is the whole id, without the prefix
        bool taken = false;
    };
    const IdCase cases[] = {
        {"a slash", "a/b"},
        {"a parent step", "../../etc"},
        {"only dots", "..", true},
        {"a NUL", std::string("a\0b", 3)},
        {"5,000 characters", std::string(5000, 'a')},
        {"65 characters", std::string(65, 'a')},
        {"nothing after the prefix", ""},
        {"a space", "a b"},
        {"a dot", "a.b"},
        {"a letter outside ASCII", "\xc3\xa4"},
        {"no prefix", "12345", true},
        {"another kind's prefix", "zzz-1", true},
        {"the prefix in capitals", "CUST-1", true},
        {"64 characters", std::string(64, 'Z'), false, true},
        {"letters, digits, _ and -", "Ab_9-x", false, true},
        {"the server's form", "1734300000123", false, true},
    };
    TestServer server;
    for (const Creating& route : creating_routes()) {
        for (const IdCase& c : cases) {
            const std::string id = c.whole ? c.tail : route.prefix + c.tail;
            SCOPED_TRACE(std::string(route.path) + ": " + c.name);
            const std::size_t before = records_at(server, route);
            const HttpReply r = server.request("POST", route.path, with(route.body, "id", id).dump());
            if (c.taken) {
                EXPECT_EQ(r.status, 200) << r.body;
                EXPECT_EQ(json::parse(r.body)["id"], id);
                EXPECT_EQ(records_at(server, route), before + 1);
                continue;
            }
            EXPECT_EQ(r.status, 400) << r.body.substr(0, 300);
            EXPECT_EQ(error_of(r).find("id must be \"" + std::string(route.prefix) + "\""), 0u)
                << r.body.substr(0, 300);
            EXPECT_EQ(records_at(server, route), before);
        }
        // An empty id still asks the server for one, of the rule's form.
        const HttpReply made = server.request("POST", route.path, route.body.dump());
        ASSERT_EQ(made.status, 200) << made.body;
        const std::string id = json::parse(made.body)["id"];
        EXPECT_TRUE(id.starts_with(route.prefix) && id.size() > std::string(route.prefix).size()) << id;
    }
    // The working profile names its company too.
    const HttpReply profile = server.request("POST", "/api/profile", with(kCompany, "id", "comp-a/b").dump());
    EXPECT_EQ(profile.status, 400) << profile.body;
    EXPECT_EQ(error_of(profile).find("id must be \"comp-\""), 0u);
}

TEST(RecordIds, NewLineIdsAreEmptyOrOfTheRuleCharacters) {
    struct LineCase {
        std::string id;
        bool taken;
    };
    const LineCase cases[] = {
        {"item-1734300000123-k3x9q", true},  // the page's form
        {"", true},                          // the cloud gets one made from the document's
        {"l1", true},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"a/b", false},
        {std::string("a\0", 2), false},
        {"line one", false},
    };
    TestServer server;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.id);
        const HttpReply r = server.request("POST", "/api/documents", quotation("", {"item-ok", c.id}).dump());
        EXPECT_EQ(r.status, c.taken ? 200 : 400) << r.body;
        if (!c.taken) {
            EXPECT_EQ(error_of(r).find("Line 2: id must be"), 0u) << r.body;
        }
    }
    EXPECT_EQ(count(server, "/api/documents"), 4u);
}

TEST(RecordIds, StoredIdsThatBreakTheRuleStayReadableReplaceableAndDeletable) {
    TestServer server;
    server.state().store.write([](AppData& d) {
        Customer c = read_json<Customer>(kCustomer.dump());
        c.id = "old/1";
        d.customers.push_back(c);
        Product p = read_json<Product>(kProduct.dump());
        p.id = "p1";
        d.products.push_back(p);
        Document doc = read_json<Document>(quotation("doc/../7", {"line one"}).dump());
        d.documents.push_back(doc);
    });

    // Customers: listed, replaced in place, deleted by the id.
    EXPECT_EQ(json::parse(server.request("GET", "/api/customers").body)[0]["id"], "old/1");
    HttpReply r = server.request("POST", "/api/customers", with(with(kCustomer, "id", "old/1"), "name", "Asha").dump());
    EXPECT_EQ(r.status, 200) << r.body;
    json customers = json::parse(server.request("GET", "/api/customers").body);
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(customers[0]["name"], "Asha");
    EXPECT_EQ(server.request("DELETE", "/api/customers/old%2F1").status, 200);
    EXPECT_EQ(count(server, "/api/customers"), 0u);
    // Once gone, the id is new again and the rule applies to it.
    EXPECT_EQ(server.request("POST", "/api/customers", with(kCustomer, "id", "old/1").dump()).status, 400);

    // A product under an old id: replaced, still one.
    r = server.request("POST", "/api/products", with(with(kProduct, "id", "p1"), "sku", "W-1").dump());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(count(server, "/api/products"), 1u);

    // A document: read by its id, saved again with its stored line, which keeps
    // its id; a line new to it follows the rule.
    r = server.request("GET", "/api/documents/doc%2F..%2F7");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["id"], "doc/../7");
    json again = quotation("doc/../7", {"line one"});
    again["notes"] = "edited";
    r = server.request("POST", "/api/documents", again.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(server.request("GET", "/api/documents/doc%2F..%2F7").body)["notes"], "edited");
    r = server.request("POST", "/api/documents", quotation("doc/../7", {"line one", "line two"}).dump());
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(error_of(r).find("Line 2: id must be"), 0u) << r.body;
    EXPECT_EQ(count(server, "/api/documents"), 1u);
    EXPECT_EQ(server.request("DELETE", "/api/documents/doc%2F..%2F7").status, 200);
    EXPECT_EQ(count(server, "/api/documents"), 0u);
}

}  // namespace
