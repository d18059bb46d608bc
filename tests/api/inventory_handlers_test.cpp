#include <regex>

#include "api/inventory_handlers.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"
#include "store/clock.hpp"

namespace cq::test {
namespace {

class Inventory : public HandlerTest {
protected:
    Inventory() {
        ok(handle_save_product, "POST", "/api/products",
           R"({"id":"prod-p1","name":"Bolt","sku":"","hsn_sac":"","uom":"PCS","price":1,"tax_rate":18,)"
           R"("description":"","current_stock":5,"synced":true})");
        // As if the sync had pushed it: an adjustment must not clear the flag.
        // The ledger starts empty here (the product's "Opening stock" entry is
        // covered with the document life cycle).
        state.store.write([](AppData& d) {
            d.products[0].synced = true;
            d.stock_adjustments.clear();
        });
    }
    Json adjust(const std::string& product_id, double qty, const std::string& reason) {
        const Json body{{"product_id", product_id}, {"qty_change", qty}, {"reason", reason}};
        return ok(handle_adjust_stock, "POST", "/api/inventory/adjust", body.dump());
    }
    Json ledger() { return ok(handle_list_adjustments, "GET", "/api/inventory/adjustments"); }
};

TEST_F(Inventory, AdjustmentsMoveStockAndLedgerListsNewestFirst) {
    EXPECT_EQ(call(handle_list_adjustments, "GET", "/api/inventory/adjustments").body, "[]");

    const std::string minute_before = local_minute_now();
    const Json product = adjust("prod-p1", 10, "Opening count");
    const std::string minute_after = local_minute_now();
    EXPECT_EQ(product["current_stock"], 15.0);
    EXPECT_EQ(product["synced"], true);
    EXPECT_EQ(product["name"], "Bolt");

    // Renamed later: the ledger keeps the name it recorded.
    ok(handle_save_product, "POST", "/api/products",
       R"({"id":"prod-p1","name":"Hex Bolt","sku":"","hsn_sac":"","uom":"PCS","price":1,"tax_rate":18,)"
       R"("description":"","current_stock":15})");
    EXPECT_EQ(adjust("prod-p1", -20, "Damaged")["current_stock"], -5.0);
    EXPECT_EQ(adjust("prod-p1", 0, "Recount")["current_stock"], -5.0);

    const Json entries = ledger();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["reason"], "Recount");
    EXPECT_EQ(entries[1]["reason"], "Damaged");
    EXPECT_EQ(entries[1]["qty_change"], -20.0);
    EXPECT_EQ(entries[1]["remaining_stock"], -5.0);
    EXPECT_EQ(entries[1]["product_name"], "Hex Bolt");

    const Json first = entries[2];
    const std::string body = call(handle_list_adjustments, "GET", "/api/inventory/adjustments").body;
    EXPECT_NE(
        body.find(
            R"({"id":")" + first["id"].get<std::string>() +
            R"(","product_id":"prod-p1","product_name":"Bolt","qty_change":10.0,"reason":"Opening count","date":")"),
        std::string::npos)
        << body;
    EXPECT_TRUE(std::regex_match(first["id"].get<std::string>(), std::regex("adj-[0-9]{13}")));
    EXPECT_EQ(first["remaining_stock"], 15.0);
    const std::string date = first["date"];
    EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}"))) << date;
    EXPECT_TRUE(date == minute_before || date == minute_after) << date;

    EXPECT_EQ(Json::parse(file_text())["stock_adjustments"], entries);
}

TEST_F(Inventory, RefusalsAddNoEntry) {
    EXPECT_EQ(refused(404, handle_adjust_stock, "POST", "/api/inventory/adjust",
                      R"({"product_id":"nope","qty_change":1,"reason":""})"),
              "Product not found");

    const std::pair<const char*, const char*> bad_bodies[] = {
        {R"({"product_id":"prod-p1","qty_change":1})", "missing field `reason`"},
        {R"({"product_id":"prod-p1","qty_change":"1","reason":""})", ""},
        {R"({"product_id":"prod-p1","qty_change":1,"qty_change":2,"reason":""})", "duplicate field `qty_change`"},
        {R"({"product_id":"prod-p1","qty_change":1e999,"reason":""})", ""},
        {R"({"product_id":"prod-p1","qty_change":1,"reason":""} {})", ""},
    };
    for (const auto& [body, prefix] : bad_bodies) {
        const std::string message = refused(400, handle_adjust_stock, "POST", "/api/inventory/adjust", body);
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << body << " -> " << message;
    }

    // Finite amounts whose sum is not finite must not reach the stock.
    state.store.write([](AppData& d) {
        d.products[0].current_stock = 1.5e308;
        d.products[0].company_stock = {{"comp-1", 1.5e308}};
    });
    refused(400, handle_adjust_stock, "POST", "/api/inventory/adjust",
            R"({"product_id":"prod-p1","qty_change":1.5e308,"reason":"overflow"})");

    EXPECT_EQ(ledger().size(), 0u);
    EXPECT_EQ(snapshot().products[0].current_stock, 1.5e308);
    EXPECT_FALSE(state.store.poisoned());
}

TEST_F(Inventory, LedgerPagesNewestFirst) {
    for (const char* reason : {"one", "two", "three", "four", "five"}) adjust("prod-p1", 1, reason);
    struct Case {
        const char* query;
        std::vector<std::string> reasons;
    };
    const Case cases[] = {
        {"limit=2", {"five", "four"}},
        {"limit=2&offset=2", {"three", "two"}},
        {"limit=2&offset=4", {"one"}},
        {"limit=2&offset=9", {}},  // past the end: no entries, the total still told
        {"limit=0", {}},
    };
    for (const Case& c : cases) {
        const Json answer = ok(handle_list_adjustments, "GET", std::string("/api/inventory/adjustments?") + c.query);
        std::vector<std::string> reasons;
        for (const Json& e : answer["items"]) reasons.push_back(e["reason"]);
        EXPECT_EQ(reasons, c.reasons) << c.query;
        EXPECT_EQ(answer["total"], 5) << c.query;
    }
    const std::pair<const char*, const char*> refusals[] = {
        {"limit=-1", "limit must be a whole number from 0 to 1000"},
        {"limit=1001", "limit must be a whole number from 0 to 1000"},
        {"limit=ten", "limit must be a whole number from 0 to 1000"},
        {"limit=2&offset=x", "offset must be a whole number from 0 to 999999999"},
    };
    for (const auto& [query, message] : refusals)
        EXPECT_EQ(refused(400, handle_list_adjustments, "GET", std::string("/api/inventory/adjustments?") + query),
                  message)
            << query;
    EXPECT_EQ(ledger().size(), 5u) << "without limit the whole ledger, as before";
}

TEST_F(Inventory, LedgerOfOneProductPagesItsOwnEntries) {
    ok(handle_save_product, "POST", "/api/products",
       R"({"id":"prod-p2","name":"Nut","sku":"","hsn_sac":"","uom":"PCS","price":1,"tax_rate":18,"description":""})");
    state.store.write([](AppData& d) { d.stock_adjustments.clear(); });
    // Interleaved, so that a page of the whole ledger and one of a product differ.
    for (const auto& [product, reason] : std::vector<std::pair<const char*, const char*>>{{"prod-p1", "b1"},
                                                                                          {"prod-p2", "n1"},
                                                                                          {"prod-p1", "b2"},
                                                                                          {"prod-p2", "n2"},
                                                                                          {"prod-p2", "n3"},
                                                                                          {"prod-p1", "b3"}})
        adjust(product, 1, reason);
    struct Case {
        const char* query;
        std::vector<std::string> reasons;
        int total;
    };
    const Case cases[] = {
        {"product_id=prod-p2&limit=2", {"n3", "n2"}, 3},
        {"product_id=prod-p2&limit=2&offset=2", {"n1"}, 3},
        {"product_id=prod-p1&limit=2&offset=1", {"b2", "b1"}, 3},
        {"product_id=&limit=2", {"b3", "n3"}, 6},  // empty: the whole ledger
        {"product_id=nothing&limit=2", {}, 0},
    };
    for (const Case& c : cases) {
        const Json answer = ok(handle_list_adjustments, "GET", std::string("/api/inventory/adjustments?") + c.query);
        std::vector<std::string> reasons;
        for (const Json& e : answer["items"]) reasons.push_back(e["reason"]);
        EXPECT_EQ(reasons, c.reasons) << c.query;
        EXPECT_EQ(answer["total"], c.total) << c.query;
    }
    const Json whole = ok(handle_list_adjustments, "GET", "/api/inventory/adjustments?product_id=prod-p1");
    ASSERT_EQ(whole.size(), 3u) << "without limit: every entry of the product";
    for (const Json& e : whole) EXPECT_EQ(e["product_id"], "prod-p1");
}

}  // namespace
}  // namespace cq::test
