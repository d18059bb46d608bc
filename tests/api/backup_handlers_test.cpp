#include "api/backup_handlers.hpp"

#include <fstream>

#include "api/document_fixtures.hpp"
#include "handler_fixture.hpp"
#include "store/backups.hpp"
#include "store/json_write.hpp"
#include "store/store.hpp"
#include "store/json_read.hpp"

namespace cq::test {
namespace {

// A stand-in for the platform's secret protection: reversible, and visibly
// not the clear text.
std::string wrap_secret(std::string_view clear) { return "wrapped:" + std::string(clear.rbegin(), clear.rend()); }
bool unwrap_secret(std::string_view stored, std::string& clear) {
    if (!stored.starts_with("wrapped:")) return false;
    stored.remove_prefix(8);
    clear.assign(stored.rbegin(), stored.rend());
    return true;
}

class Backup : public HandlerTest {
protected:
    Backup() : HandlerTest(SecretCodec{wrap_secret, unwrap_secret}) {
        state.store.write([](AppData& d) {
            d.user_account.auth_token = "tok-SECRET-123";
            d.user_account.is_logged_in = true;
            d.user_account.email = "owner@example.in";
            Product p = record_defaults<Product>();
            p.id = "prod-9";
            p.name = "Ghee 1 kg";
            p.price = 250;
            p.current_stock = 2.5;
            d.products.push_back(p);
            d.next_invoice_num = 42;
        });
    }
    std::string backup() {
        Response r = call(handle_backup, "GET", "/api/backup");
        EXPECT_EQ(r.status, 200);
        return r.body;
    }
    Response restore(const std::string& body) { return call(handle_restore, "POST", "/api/restore", body); }
};

TEST_F(Backup, IsTheStoreFileTextWithTheTokenBlank) {
    const std::string text = backup();
    EXPECT_EQ(text.find("tok-SECRET-123"), std::string::npos);
    std::string expected = state.store.file_text();
    const std::string stored_token = "\"auth_token\": \"" + wrap_secret("tok-SECRET-123") + "\"";
    const auto at = expected.find(stored_token);
    ASSERT_NE(at, std::string::npos) << expected;
    expected.replace(at, stored_token.size(), "\"auth_token\": \"\"");
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.rfind("{\n  \"user_account\": {\n    \"id\": \"usr_local\",", 0), 0u);
}

TEST_F(Backup, RestoreRoundTripReplacesEverythingAndIsSaved) {
    const std::string first = backup();
    state.store.write([](AppData& d) {
        d.products.clear();
        d.next_invoice_num = 7;
        d.active_company_id = "elsewhere";
    });
    const Response r = restore(first);
    EXPECT_EQ(r.status, 200);
    const Json answer = Json::parse(r.body);
    EXPECT_EQ(answer["success"], true);
    EXPECT_TRUE(answer["undo_backup"].get<std::string>().starts_with("before-restore-")) << r.body;
    EXPECT_EQ(backup(), first);

    const AppData now = snapshot();
    EXPECT_EQ(now.user_account.auth_token, "");
    EXPECT_TRUE(now.user_account.is_logged_in);
    EXPECT_EQ(now.next_invoice_num, 42u);
    // What was restored was written and reads back as the same store.
    EXPECT_TRUE(read_json<AppData>(file_text(), unwrap_secret) == now);
}

TEST_F(Backup, RestoringAStoreFileDropsItsToken) {
    ASSERT_EQ(restore(state.store.file_text()).status, 200);
    const AppData now = snapshot();
    EXPECT_EQ(now.user_account.auth_token, "");
    EXPECT_EQ(now.user_account.email, "owner@example.in");
    EXPECT_EQ(now.products.size(), 1u);
}

// The start-up tidy step removes records under the old sample ids. A restore
// takes such records in under new ids, with what refers to them, so that the
// next start drops nothing that was restored; the rest is taken as it stands.
TEST_F(Backup, RestoredRecordsUnderSampleIdsGetNewIdsAndSurviveTheNextStart) {
    Json text = Json::parse(backup());
    text["profile"]["company_name"] = "My Business Pvt Ltd";
    const Json party = Json::parse(R"({"name":"","gstin":"","pan":"","email":"","phone":"","address":"",)"
                                   R"("state_name":"","state_code":""})");
    Json customer = party, other = party, supplier = party;
    customer["id"] = "cust-1";
    customer["name"] = "Real customer";
    other["id"] = "cust-77";
    supplier["id"] = "sup-1";
    text["customers"] = Json::array({customer, other});
    text["suppliers"] = Json::array({supplier});
    Json product = text["products"][0];
    product["id"] = "prod-1";
    text["products"].push_back(product);
    Json doc = Json::parse(to_json(document("sale_invoice", {})));
    doc["id"] = "doc-1";
    doc["customer_id"] = "cust-1";
    Json bill = doc;
    bill["id"] = "doc-9";
    bill["customer_id"] = "sup-1";
    text["documents"] = Json::array({doc, bill});
    StockAdjustment adj = record_defaults<StockAdjustment>();
    adj.id = "adj-1";
    adj.product_id = "prod-1";
    text["stock_adjustments"] = Json::array({Json::parse(to_json(adj))});
    ASSERT_EQ(restore(text.dump()).status, 200);

    const AppData now = snapshot();
    EXPECT_EQ(now.profile.company_name, "My Business Pvt Ltd");
    ASSERT_EQ(now.customers.size(), 2u);
    EXPECT_EQ(now.customers[0].name, "Real customer");
    EXPECT_NE(now.customers[0].id, "cust-1");
    EXPECT_EQ(now.customers[1].id, "cust-77") << "other ids are kept";
    EXPECT_NE(now.suppliers.at(0).id, "sup-1");
    EXPECT_NE(now.products.at(1).id, "prod-1");
    EXPECT_EQ(now.products.at(0).id, "prod-9");
    ASSERT_EQ(now.documents.size(), 2u);
    EXPECT_NE(now.documents[0].id, "doc-1");
    EXPECT_EQ(now.documents[0].customer_id, OptString(now.customers[0].id)) << "the document follows its party";
    EXPECT_EQ(now.documents[1].customer_id, OptString(now.suppliers[0].id));
    EXPECT_EQ(now.stock_adjustments.at(0).product_id, now.products[1].id);

    // The next start reads the saved file and tidies it: nothing restored goes.
    AppData restarted = read_json<AppData>(file_text(), unwrap_secret);
    tidy_loaded_store(restarted);
    EXPECT_EQ(restarted.customers.size(), 2u);
    EXPECT_EQ(restarted.suppliers.size(), 1u);
    EXPECT_EQ(restarted.products.size(), 2u);
    EXPECT_EQ(restarted.documents.size(), 2u);
}

TEST_F(Backup, RefusedRestoresLeaveStoreAndFileAlone) {
    ASSERT_EQ(state.store.save(), std::nullopt);
    const std::string file_before = file_text();
    const std::string backup_before = backup();
    std::string missing_counter = backup_before;
    missing_counter.replace(missing_counter.find("\"next_invoice_num\""), 1, "\"x");
    std::string huge_price = backup_before;
    huge_price.replace(huge_price.find("\"price\": 250.0"), 14, "\"price\": 1e999");

    struct Case {
        std::string body;
        std::string message_start;
    };
    const Case cases[] = {
        {"this is not json", "Invalid backup JSON: "},
        {missing_counter, "Invalid backup JSON: missing field `next_invoice_num`"},
        {huge_price, "Invalid backup JSON: "},
        {backup_before + "{}", "Invalid backup JSON: "},
        {"[]", "Invalid backup JSON: "},
        {"\xc3\x28", "stream did not contain valid UTF-8"},
    };
    for (const Case& c : cases) {
        const Response r = restore(c.body);
        EXPECT_EQ(r.status, 400) << c.body.substr(0, 40);
        const std::string message = Json::parse(r.body)["error"];
        EXPECT_EQ(message.rfind(c.message_start, 0), 0u) << message;
    }
    const std::string not_json = Json::parse(restore("this is not json").body)["error"];
    EXPECT_NE(not_json.find("line 1"), std::string::npos) << not_json;

    EXPECT_EQ(backup(), backup_before);
    EXPECT_EQ(file_text(), file_before);
}

}  // namespace
TEST_F(Backup, DailyBackupsAreListedAndRestoredByName) {
    const std::filesystem::path folder = dir_ / "backups";
    std::filesystem::create_directories(folder);
    AppData older = new_store();
    older.next_invoice_num = 7;
    const std::string older_text = to_json(older, {.indent = true, .secrets = SecretMode::protect});
    auto put = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    };
    put("data-2026-03-04.json", older_text);
    put("data-2026-03-05.json", "{}");
    put("notes.txt", "not a backup");

    Json list = ok(handle_list_backups, "GET", "/api/backups");
    // Each tells the local time its data was saved (the file's time).
    for (Json& b : list["backups"]) {
        EXPECT_EQ(b["saved_at"].get<std::string>().size(), 16u) << b;
        b.erase("saved_at");
    }
    EXPECT_EQ(list, Json::parse(R"({"backups":[)"
                                R"({"name":"data-2026-03-05.json","date":"2026-03-05","size":2,"kind":"daily"},)"
                                R"({"name":"data-2026-03-04.json","date":"2026-03-04","kind":"daily","size":)" +
                                std::to_string(older_text.size()) + "}]}"));

    ok(handle_restore_backup, "POST", "/api/backups/restore", R"({"name":"data-2026-03-04.json"})");
    EXPECT_EQ(snapshot().next_invoice_num, 7u);
    EXPECT_EQ(read_json<AppData>(file_text(), unwrap_secret).next_invoice_num, 7u) << "saved";

    struct Refusal {
        std::string body;
        int status;
    };
    const Refusal refusals[] = {
        {R"({"name":"../data.json"})", 400},
        {R"({"name":"notes.txt"})", 400},
        {R"({"name":"data-2026-03-06.json"})", 404},
        {R"({"name":"data-2026-03-05.json"})", 400},  // not a store text
        {R"({})", 400},
        {"not json", 400},
    };
    for (const Refusal& r : refusals) refused(r.status, handle_restore_backup, "POST", "/api/backups/restore", r.body);
    EXPECT_EQ(snapshot().next_invoice_num, 7u);
}

// A daily backup compressed off the save path is listed under its compressed
// name and size, restored as the store it holds, and the restore undone from
// the copy it kept; an uncompressed one of an earlier version sits beside it,
// and a compressed file cut short is refused, nothing changed.
TEST_F(Backup, CompressedBackupsAreRestoredAndTheRestoreUndone) {
    const std::filesystem::path folder = dir_ / "backups";
    std::filesystem::create_directories(folder);
    AppData older = new_store();
    older.next_invoice_num = 7;
    const std::string older_text = to_json(older, {.indent = true, .secrets = SecretMode::protect});
    std::ofstream(folder / "data-2026-03-04.json", std::ios::binary) << older_text;
    EXPECT_TRUE(compress_backup(state.store.file(), "2026-03-04"));
    EXPECT_FALSE(std::filesystem::exists(folder / "data-2026-03-04.json"));
    const std::uintmax_t compressed_size = std::filesystem::file_size(folder / "data-2026-03-04.json.gz");
    EXPECT_LT(compressed_size, older_text.size() / 3) << "JSON shrinks several times over";
    std::ofstream(folder / "data-2026-03-02.json", std::ios::binary) << older_text;  // an earlier version's

    Json list = ok(handle_list_backups, "GET", "/api/backups");
    ASSERT_EQ(list["backups"].size(), 2u) << list;
    EXPECT_EQ(list["backups"][0]["name"], "data-2026-03-04.json.gz");
    EXPECT_EQ(list["backups"][0]["date"], "2026-03-04");
    EXPECT_EQ(list["backups"][0]["size"], compressed_size);
    EXPECT_EQ(list["backups"][1]["name"], "data-2026-03-02.json");

    const Json restored =
        ok(handle_restore_backup, "POST", "/api/backups/restore", R"({"name":"data-2026-03-04.json.gz"})");
    EXPECT_EQ(snapshot().next_invoice_num, 7u);
    EXPECT_EQ(read_json<AppData>(file_text(), unwrap_secret).next_invoice_num, 7u) << "saved";
    const std::string undo = restored["undo_backup"];
    ASSERT_FALSE(undo.empty()) << restored;
    ok(handle_restore_backup, "POST", "/api/backups/restore", Json{{"name", undo}}.dump());
    EXPECT_EQ(snapshot().next_invoice_num, 42u) << "the restore undone";
    EXPECT_EQ(snapshot().products.at(0).name, "Ghee 1 kg");

    // Cut short: not whole gzip data.
    const std::string whole = [&] {
        std::ifstream in(folder / "data-2026-03-04.json.gz", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(folder / "data-2026-03-06.json.gz", std::ios::binary) << whole.substr(0, whole.size() / 2);
    refused(500, handle_restore_backup, "POST", "/api/backups/restore", R"({"name":"data-2026-03-06.json.gz"})");
    EXPECT_EQ(snapshot().next_invoice_num, 42u);
}

}  // namespace cq::test
