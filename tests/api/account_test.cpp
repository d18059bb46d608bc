// The account endpoints against a fake cloud: linking online and offline, the
// login address, the token kept out of answers and out of the file in clear,
// logout and settings updates.
#include <thread>

#include "support/wine.hpp"
#include "api/failure_status.hpp"
#include "api/sync_fixture.hpp"
#include "store/json_read.hpp"
#include "api/account_handlers.hpp"

namespace cq::test {
namespace {

using nlohmann::ordered_json;

const std::string kOfflineText =
    " saved locally in offline mode. Sync will run automatically when internet connection is "
    "available.";

CloudAnswer login_ok(const CloudRequest& r) {
    if (r.path == "/api/auth/login")
        return {200, R"({"data":{"user":{"id":"u-77","full_name":"Ravi Kumar"},)"
                     R"("session":{"access_token":"tok-from-cloud"}}})"};
    return {};
}

class AccountTest : public SyncTest {
protected:
    Response login(const std::string& body) {
        return handle_account_login(*state, make_request("POST", "/api/account/login", body));
    }
    Response update(const std::string& body) {
        return handle_account_update(*state, make_request("POST", "/api/account/update", body));
    }
    std::vector<CloudRequest> login_calls() const {
        std::vector<CloudRequest> out;
        for (const auto& r : cloud.requests())
            if (r.path.ends_with("/api/auth/login")) out.push_back(r);
        return out;
    }
};

TEST_F(AccountTest, OnlineLinkTakesIdentityAndTokenFromTheCloudThenSyncs) {
    cloud.script(login_ok);
    change([](AppData& d) { d.customers = {make_party("cust-1", "A")}; });

    const Response res = login(R"({"email":"ravi@shop.in","password":"pw","cloud_url":")" + cloud.data_url() + R"("})");
    ASSERT_EQ(res.status, 200);
    const ordered_json body = body_json(res);
    EXPECT_EQ(body["success"], true);
    EXPECT_EQ(body["message"], "Logged in and linked cloud account: ravi@shop.in");
    EXPECT_EQ(body["sync"]["synced_customers"], 1);
    EXPECT_EQ(body["sync"]["message"], "Successfully synced 1 records to cloud database for account u-77");

    const auto calls = login_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "POST");
    EXPECT_EQ(calls[0].body, R"({"email":"ravi@shop.in","password":"pw"})");
    EXPECT_EQ(calls[0].header("Content-Type"), "application/json");

    const UserAccount a = account();
    EXPECT_EQ(a.id, "u-77");
    EXPECT_EQ(a.email, "ravi@shop.in");
    EXPECT_EQ(a.full_name, "Ravi Kumar");
    EXPECT_EQ(a.auth_token, "tok-from-cloud");
    EXPECT_EQ(a.cloud_api_url, cloud.data_url());
    EXPECT_TRUE(a.is_logged_in);
    EXPECT_EQ(cloud.pushes("customers").at(0).header("Authorization"), "Bearer tok-from-cloud");

    // The token never appears in clear: not in the file, not in the answers.
    const std::string file = state->store.file_text();
    EXPECT_EQ(file.find("tok-from-cloud"), std::string::npos);
    EXPECT_EQ(read_json<AppData>(file, test_unprotect).user_account.auth_token, "tok-from-cloud");
    const Response read = handle_account_get(*state, make_request("GET", "/api/account"));
    EXPECT_EQ(read.body.find("tok-from-cloud"), std::string::npos);
    EXPECT_EQ(res.body.find("tok-from-cloud"), std::string::npos);
}

TEST_F(AccountTest, OnlineAnswerWithoutIdentityOrToken) {
    change([](AppData& d) { d.user_account.auth_token = "old-token"; });
    cloud.script([](const CloudRequest&) { return CloudAnswer{200, R"({"data":{"user":{"id":5}}})"}; });
    const ordered_json body = body_json(login(R"({"email":"a.b@c.co.in"})"));
    EXPECT_EQ(body["message"], "Logged in and linked cloud account: a.b@c.co.in");
    const UserAccount a = account();
    EXPECT_EQ(a.id, "usr_a_b_c_co_in");
    EXPECT_EQ(a.full_name, "a.b");
    EXPECT_EQ(a.auth_token, "") << "an online answer without a token empties it";
    EXPECT_EQ(login_calls().at(0).body, R"({"email":"a.b@c.co.in","password":""})");
}

// Logged in to one cloud, a login to another address that refuses (a mistyped
// password) or cannot be reached never lets the first cloud's token go there.
TEST_F(AccountTest, AFailedLoginNeverHandsTheTokenToTheNewAddress) {
    struct Case {
        const char* name;
        int status;    // the other cloud's answer to the login; 0: unreachable
        int answered;  // what the login answers; 200: linked offline
    };
    const Case cases[] = {
        {"refused", 401, 401},
        {"server error", 503, 502},
        {"unresolvable host", 0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cloud.script(login_ok);
        login(R"({"email":"ravi@shop.in","password":"pw","cloud_url":")" + cloud.data_url() + R"("})");
        ASSERT_EQ(account().auth_token, "tok-from-cloud");
        change([](AppData& d) { d.customers = {make_party("cust-new", "Pending")}; });
        const UserAccount before = account();

        FakeCloud other;
        const int status = c.status;
        other.script([status](const CloudRequest&) { return CloudAnswer{status, "{}"}; });
        const std::string url = c.status ? other.data_url() : std::string("https://cloud.copperquill.invalid/api/data");
        int answered = 0;
        try {
            const Response res =
                login(R"({"email":"first.last@mail.example.com","password":"typo","cloud_url":")" + url + R"("})");
            answered = res.status;
            EXPECT_EQ(body_json(res)["message"], "Account first.last@mail.example.com" + kOfflineText);
        } catch (const Failure& e) {
            answered = failure_status(e.kind);
            EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
        }
        EXPECT_EQ(answered, c.answered);

        const UserAccount a = account();
        if (c.answered != 200) {
            EXPECT_TRUE(records_equal(a, before)) << "a refused login changes nothing";
        } else {
            EXPECT_EQ(a.id, "usr_first_last_mail_example_com");
            EXPECT_EQ(a.full_name, "first.last");
            EXPECT_EQ(a.cloud_api_url, url);
            EXPECT_TRUE(a.is_logged_in) << "linked offline";
            EXPECT_EQ(a.auth_token, "") << "with no token";
        }

        // Whatever happened, the next runs send nothing to the other address
        // and never the first cloud's token.
        handle_sync_trigger(*state, make_request("POST", "/api/sync/trigger"));
        for (const auto& r : other.requests()) {
            EXPECT_FALSE(r.has_header("Authorization"));
            EXPECT_NE(r.table(), "customers");
        }
        if (c.answered != 200) {
            const auto pushes = cloud.pushes("customers");
            ASSERT_FALSE(pushes.empty()) << "the first cloud still gets its records";
            EXPECT_EQ(pushes.back().header("Authorization"), "Bearer tok-from-cloud");
        }
        cloud.clear();
    }
}

TEST_F(AccountTest, AnOnlineLoginToAnotherAddressReplacesTheToken) {
    FakeCloud other;
    other.script([](const CloudRequest& r) {
        if (r.path == "/api/auth/login")
            return CloudAnswer{200, R"({"data":{"session":{"access_token":"tok-other"}}})"};
        return CloudAnswer{};
    });
    change([](AppData& d) { d.customers = {make_party("cust-1", "A")}; });
    login(R"({"email":"a@b.in","cloud_url":")" + other.data_url() + R"("})");
    EXPECT_EQ(account().auth_token, "tok-other");
    ASSERT_EQ(other.pushes("customers").size(), 1u);
    EXPECT_EQ(other.pushes("customers")[0].header("Authorization"), "Bearer tok-other");
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(AccountTest, OfflineLinkAfterUnreachableCloudReportsTheOfflineRun) {
    const ordered_json body = body_json(login(R"({"email":"x@y.in","cloud_url":"https://cloud.copperquill.invalid"})"));
    EXPECT_EQ(body["success"], true);
    EXPECT_EQ(body["sync"]["success"], false);
    EXPECT_EQ(body["sync"]["is_online"], false);
}

TEST_F(AccountTest, LoginAddressFromTheCloudBase) {
    const struct {
        std::string suffix, login_path;
    } cases[] = {
        {"/api/data", "/api/auth/login"},
        {"/api/data/", "/api/data/api/auth/login"},
        {"///", "/api/auth/login"},
        {"/tenant/api/data", "/tenant/api/auth/login"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        cloud.clear();
        const std::string url = cloud.base() + c.suffix;
        login(R"({"email":"a@b.in","cloud_url":")" + url + R"("})");
        ASSERT_FALSE(login_calls().empty());
        EXPECT_EQ(login_calls()[0].path, c.login_path);
        EXPECT_EQ(account().cloud_api_url, url) << "stored as given, not the base";
    }
}

TEST_F(AccountTest, LoginWithoutAddressUsesTheStoredOne) {
    change([&](AppData& d) { d.user_account.cloud_api_url = cloud.base() + "/v2/api/data"; });
    login(R"({"email":"a@b.in"})");
    ASSERT_EQ(login_calls().size(), 1u);
    EXPECT_EQ(login_calls()[0].path, "/v2/api/auth/login");
}

TEST_F(AccountTest, LoginFailuresThatChangeNothing) {
    cloud.script([](const CloudRequest& r) {
        return r.path == "/api/auth/login" ? CloudAnswer{200, "<html>welcome</html>"} : CloudAnswer{};
    });
    const UserAccount before = account();
    const struct {
        std::string body;
        int status;
    } cases[] = {
        {"{not json", 400},
        {R"({"password":"pw"})", 400},
        {R"({"email":"a@b.in"})", 500},  // the cloud's answer is not JSON
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            const Response res = login(c.body);
            ADD_FAILURE() << "answered " << res.status;
        } catch (const Failure& e) {
            EXPECT_EQ(failure_status(e.kind), c.status);
            EXPECT_NE(std::string(e.what()), "");
        }
        EXPECT_TRUE(records_equal(account(), before));
    }
    EXPECT_TRUE(cloud.pushes("customers").empty());
}

TEST_F(AccountTest, LoginOnPoisonedStore) {
    state->store.mark_poisoned();
    try {
        login(R"({"email":"a@b.in","cloud_url":")" + cloud.data_url() + R"("})");
        ADD_FAILURE() << "no error";
    } catch (const Failure& e) {
        EXPECT_EQ(failure_status(e.kind), 500);
        EXPECT_STREQ(e.what(), "poisoned lock: another task failed inside");
    }
    EXPECT_TRUE(cloud.requests().empty()) << "nothing sent for a login that cannot be stored";
}

TEST_F(AccountTest, LoginTimeOutFallsBackToOffline) {
    if (test::under_wine()) GTEST_SKIP() << test::kWineTimeouts;
    state->sync.settings.login_timeout_ms = 200;
    cloud.script([](const CloudRequest& r) {
        if (r.path == "/api/auth/login") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return CloudAnswer{};
    });
    const auto start = std::chrono::steady_clock::now();
    const ordered_json body = body_json(login(R"({"email":"slow@cloud.in"})"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_EQ(body["message"], "Account slow@cloud.in" + kOfflineText);
}

TEST_F(AccountTest, ReadShowsTheAccountButNeverTheToken) {
    change([](AppData& d) {
        d.user_account.auth_token = "tok-very-secret";
        d.user_account.email = "me@firm.in";
        d.customers = {make_party("cust-1", "A")};
        d.documents = {make_document("doc-1", 0)};
        d.transporters.push_back(record_defaults<Transporter>());
    });
    const Response res = handle_account_get(*state, make_request("GET", "/api/account"));
    EXPECT_EQ(res.body.find("tok-very-secret"), std::string::npos);
    EXPECT_EQ(res.body.find("auth_token"), std::string::npos);
    EXPECT_EQ(body_json(res).dump(), ordered_json({{"account",
                                                    {{"id", "usr_local"},
                                                     {"email", "me@firm.in"},
                                                     {"full_name", "Offline User"},
                                                     {"role", "owner"},
                                                     {"cloud_api_url", cloud.data_url()},
                                                     {"sync_enabled", true},
                                                     {"auto_sync", true},
                                                     {"last_synced_at", nullptr},
                                                     {"is_logged_in", false}}},
                                                   {"pending_count", 2}})
                                         .dump());
}

TEST_F(AccountTest, LogoutEmptiesTheTokenAndKeepsTheRest) {
    cloud.script(login_ok);
    change([](AppData& d) { d.customers = {make_party("cust-1", "A")}; });
    login(R"({"email":"ravi@shop.in"})");
    change([](AppData& d) { d.products = {make_product("prod-1", "P")}; });

    const Response res = handle_account_logout(*state, make_request("POST", "/api/account/logout", "ignored"));
    EXPECT_EQ(res.status, 200);
    const UserAccount a = account();
    EXPECT_FALSE(a.is_logged_in);
    EXPECT_EQ(a.auth_token, "");
    EXPECT_EQ(a.email, "ravi@shop.in");
    EXPECT_EQ(a.id, "u-77");
    EXPECT_EQ(a.cloud_api_url, cloud.data_url());
    look([](const AppData& d) {
        EXPECT_TRUE(d.customers[0].synced);
        EXPECT_FALSE(d.products[0].synced);
        return 0;
    });
    const ordered_json st = body_json(handle_sync_status(*state, make_request("GET", "/api/sync/status")));
    EXPECT_EQ(st["user_email"], "ravi@shop.in");
    EXPECT_EQ(st["is_logged_in"], false);
    EXPECT_EQ(read_json<AppData>(state->store.file_text(), test_unprotect).user_account.auth_token, "");
}

TEST_F(AccountTest, UpdateTrimsKeepsBlankFieldsAndSaves) {
    const UserAccount before = account();
    update(R"({"email":"  ","full_name":"\t Meera Shah \n","cloud_api_url":" https://c.example/api/data "})");
    UserAccount a = account();
    EXPECT_EQ(a.email, before.email);
    EXPECT_EQ(a.full_name, "Meera Shah");
    EXPECT_EQ(a.cloud_api_url, "https://c.example/api/data");
    EXPECT_EQ(a.auto_sync, true);
    const AppData saved = read_json<AppData>(state->store.file_text(), test_unprotect);
    EXPECT_EQ(saved.user_account.full_name, "Meera Shah");

    update(R"({"auto_sync":false,"unknown":1})");
    UserAccount expected = a;
    expected.auto_sync = false;
    EXPECT_TRUE(records_equal(account(), expected));

    EXPECT_THROW(update("{"), Failure);
    EXPECT_THROW(update(R"({"auto_sync":"yes"})"), Failure);
    EXPECT_TRUE(records_equal(account(), expected));
}

TEST_F(AccountTest, ANewCloudAddressClearsTheTokenAndTheLink) {
    struct Case {
        const char* name;
        std::string body;
        bool unlinked;
    };
    const Case cases[] = {
        {"another address", R"({"cloud_api_url":"https://other.example/api/data"})", true},
        {"the same address, spaced", R"({"cloud_api_url":"  )" + cloud.data_url() + R"( "})", false},
        {"no address", R"({"full_name":"Ravi K"})", false},
        {"a blank address", R"({"cloud_api_url":"   "})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        change([&](AppData& d) {
            d.user_account.cloud_api_url = cloud.data_url();
            d.user_account.auth_token = "tok-old";
            d.user_account.is_logged_in = true;
        });
        update(c.body);
        const UserAccount a = account();
        EXPECT_EQ(a.auth_token.empty(), c.unlinked);
        EXPECT_EQ(a.is_logged_in, !c.unlinked);
    }

    // The old token never reaches the new address.
    change([&](AppData& d) {
        d.user_account.cloud_api_url = cloud.data_url();
        give_token(d.user_account, "tok-old");
        d.user_account.is_logged_in = true;
        d.customers = {make_party("cust-1", "A")};
    });
    FakeCloud other;
    update(R"({"cloud_api_url":")" + other.data_url() + R"("})");
    handle_sync_trigger(*state, make_request("POST", "/api/sync/trigger"));
    EXPECT_TRUE(other.pushes("customers").empty()) << "without a token of its own it is sent no record";
    for (const auto& r : other.requests()) EXPECT_FALSE(r.has_header("Authorization"));
}

}  // namespace
}  // namespace cq::test
