#include <regex>

#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"
#include "store/json_read.hpp"

namespace cq::test {
namespace {

struct MasterCase {
    const char* name;
    const char* path;
    const char* prefix;
    Handler list, save, del;
    Json sample;           // a valid body with an empty id
    const char* edit_key;  // a string key changed by the replacing save
    bool owned;            // carries user_id and synced
};

// Keeps test logs readable: the kind's name instead of the struct's bytes.
void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

const MasterCase kCases[] = {
    {"customers", "/api/customers", "cust-", handle_list_customers, handle_save_customer, handle_delete_customer,
     Json{{"id", ""},
          {"name", "Asha Traders"},
          {"gstin", "27AAAAA0000A1Z2"},
          {"pan", "AAAAA0000A"},
          {"email", "a@b.in"},
          {"phone", "98"},
          {"address", "Pune"},
          {"state_name", "Maharashtra"},
          {"state_code", "27"},
          {"synced", true}},
     "name", true},
    {"suppliers", "/api/suppliers", "sup-", handle_list_suppliers, handle_save_supplier, handle_delete_supplier,
     Json{{"id", ""},
          {"name", "Kiran Steel"},
          {"gstin", ""},
          {"pan", ""},
          {"email", ""},
          {"phone", ""},
          {"address", "Nashik\nMH"},
          {"state_name", "Maharashtra"},
          {"state_code", "27"},
          {"synced", true}},
     "address", true},
    {"products", "/api/products", "prod-", handle_list_products, handle_save_product, handle_delete_product,
     Json{{"id", ""},
          {"name", "Widget"},
          {"sku", "W-1"},
          {"hsn_sac", "8471"},
          {"uom", "PCS"},
          {"price", 250},
          {"tax_rate", 18},
          {"description", ""},
          {"current_stock", 7},
          {"synced", true}},
     "sku", true},
    {"transporters", "/api/transporters", "tr-", handle_list_transporters, handle_save_transporter,
     handle_delete_transporter,
     Json{{"id", ""},
          {"name", "Fast Roadways"},
          {"transport_id", "27TRANS"},
          {"vehicle_no", "MH01"},
          {"phone", "1"},
          {"synced", true},
          {"user_id", "u"}},
     "vehicle_no", false},
};

class MasterData : public HandlerTest, public ::testing::WithParamInterface<MasterCase> {
protected:
    Json list() { return ok(GetParam().list, "GET", GetParam().path); }
    Json save(const Json& body) { return ok(GetParam().save, "POST", GetParam().path, body.dump()); }
    Json stored_list_in_file() { return Json::parse(file_text())[GetParam().name]; }
};

TEST_P(MasterData, CreateReplaceAndKeepPositions) {
    const MasterCase& c = GetParam();
    EXPECT_EQ(call(c.list, "GET", c.path).body, "[]");

    const Json first = save(c.sample);
    const std::string id = first["id"];
    EXPECT_TRUE(std::regex_match(id, std::regex(std::string(c.prefix) + "[1-9][0-9]{12}"))) << id;
    if (c.owned) {
        EXPECT_EQ(first["user_id"], "usr_local");
        EXPECT_EQ(first["synced"], false);
    } else {
        EXPECT_FALSE(first.contains("user_id"));
        EXPECT_FALSE(first.contains("synced"));
    }

    // A client-chosen identifier of the kind's form that matches nothing is
    // stored as given; a given owner is kept.
    const std::string chosen_id = std::string(c.prefix) + "client_7";
    Json chosen = c.sample;
    chosen["id"] = chosen_id;
    chosen["user_id"] = "usr_cloud_42";
    const Json second = save(chosen);
    EXPECT_EQ(second["id"], chosen_id);
    if (c.owned) {
        EXPECT_EQ(second["user_id"], "usr_cloud_42");
    }

    // A save with the first id replaces it in place.
    Json edited = first;
    edited[c.edit_key] = "changed";
    if (c.owned) edited["synced"] = true;
    const Json replaced = save(edited);
    EXPECT_EQ(replaced[c.edit_key], "changed");

    const Json all = list();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["id"], id);
    EXPECT_EQ(all[0][c.edit_key], "changed");
    if (c.owned) {
        EXPECT_EQ(all[0]["synced"], false);
    }
    EXPECT_EQ(all[1]["id"], chosen_id);
    EXPECT_EQ(stored_list_in_file(), all);
}

TEST_P(MasterData, DeleteRemovesEveryMatchAndSucceedsOnNone) {
    const MasterCase& c = GetParam();
    // Twin records can only arise outside the save endpoint (sync, restore).
    Json whole = Json::parse(to_json(new_store()));
    for (const char* id : {"a", "dup", "b", "dup", ""}) {
        Json record = c.sample;
        record["id"] = id;
        whole[c.name].push_back(record);
    }
    state.store.write([&](AppData& d) { d = read_json<AppData>(whole.dump()); });
    auto ids = [&] {
        std::vector<std::string> out;
        for (const Json& r : list()) out.push_back(r["id"]);
        return out;
    };
    EXPECT_EQ(ok(c.del, "DELETE", std::string(c.path) + "/dup"), Json::parse(R"({"success":true})"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(stored_list_in_file().size(), 3u);

    ok(c.del, "DELETE", std::string(c.path) + "/");  // the record whose id is empty
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));

    ok(c.del, "DELETE", std::string(c.path) + "/nobody");
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "b"}));
}

TEST_P(MasterData, BadBodiesChangeNothing) {
    const MasterCase& c = GetParam();
    const std::string whole = c.sample.dump();
    Json without_name = c.sample;
    without_name.erase("name");
    const std::string bodies[] = {
        whole.substr(0, whole.size() / 2),  // cut off mid-object
        whole + whole,                      // a second object after the first
        without_name.dump(),
        "[]",
        "\xff\xfe",
    };
    for (const std::string& body : bodies) {
        const std::string message = refused(400, c.save, "POST", c.path, body);
        EXPECT_FALSE(message.empty()) << body;
    }
    EXPECT_EQ(refused(400, c.save, "POST", c.path, without_name.dump()).rfind("missing field `name`", 0), 0u);
    EXPECT_EQ(call(c.list, "GET", c.path).body, "[]");
    EXPECT_FALSE(file_exists());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MasterData, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using ProductSave = HandlerTest;

TEST_F(ProductSave, KeepsTheSentStockAndRefusesNonFiniteNumbers) {
    const std::string body =
        R"({"id":"prod-p1","name":"Bolt","sku":"","hsn_sac":"","uom":"PCS","price":250,"tax_rate":18,)"
        R"("description":"","current_stock":7})";
    Json saved = ok(handle_save_product, "POST", "/api/products", body);
    EXPECT_EQ(saved["current_stock"], 7.0);
    EXPECT_NE(file_text().find("\"price\": 250.0"), std::string::npos);

    std::string huge = body;
    huge.replace(huge.find("\"current_stock\":7"), 17, "\"current_stock\":1e999");
    refused(400, handle_save_product, "POST", "/api/products", huge);
    EXPECT_EQ(ok(handle_list_products, "GET", "/api/products")[0]["current_stock"], 7.0);
}

}  // namespace
}  // namespace cq::test
