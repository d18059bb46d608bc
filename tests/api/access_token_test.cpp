// Another user or program on the machine, through the real server: without
// the connection token every API request answers 401 and changes nothing,
// the page tells how to open the program and shows no data; with the
// token's address the browser keeps it in a strict cookie.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/test_server.hpp"
#include "store/json_write.hpp"

namespace cq::test {
namespace {

namespace fs = std::filesystem;

const std::string kCustomer = R"({"id":"","name":"Asha Traders","gstin":"","pan":"","email":"","phone":"",)"
                              R"("address":"","state_name":"","state_code":""})";

// A server whose books hold one customer, a document and a daily backup of an empty store.
class Access : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server_.request("POST", "/api/customers", kCustomer).status, 200);
        const fs::path backups = server_.dir() / "Copperquill" / "backups";
        fs::create_directories(backups);
        std::ofstream(backups / "data-2026-03-04.json", std::ios::binary)
            << to_json(new_store(), {.indent = true, .secrets = SecretMode::protect});
    }
    std::string books() {
        return to_json(server_.state().store.read([](const AppData& d) { return d; }));
    }
    std::string file_bytes(const char* name) {
        std::ifstream in(server_.dir() / "Copperquill" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TestServer server_;
};

TEST_F(Access, WithoutTheTokenEveryKindOfApiRequestIsRefusedAndNothingChanges) {
    const std::string customers = server_.request("GET", "/api/customers").body;
    const std::string id = customers.substr(customers.find("cust-"),
                                            customers.find('"', customers.find("cust-")) - customers.find("cust-"));
    const std::string before = books(), store_before = file_bytes("data.json"),
                      journal_before = file_bytes("data.journal");
    struct Case {
        const char* method;
        std::string target, body;
        HeaderList headers;
    };
    const std::string wrong = "copperquill-" + std::to_string(server_.port()) + "=" + std::string(64, '0');
    const Case cases[] = {
        {"GET", "/api/backup", "", {}},
        {"GET", "/api/customers", "", {}},
        {"GET", "/api/documents?limit=5", "", {}},
        {"GET", "/api/documents/doc-1", "", {}},
        {"GET", "/api/documents/doc-1/upi-qr.svg", "", {}},
        {"GET", "/api/export/documents.csv", "", {}},
        {"GET", "/api/reports/gstr1?month=2026-03", "", {}},
        {"GET", "/api/no-such-route", "", {}},
        {"POST", "/api/customers", kCustomer, {}},
        {"POST", "/api/customers", kCustomer, {{"Cookie", wrong}}},
        {"POST", "/api/customers", kCustomer, {{"Authorization", "Bearer " + std::string(64, '0')}}},
        {"POST", "/api/customers", kCustomer, {{"Authorization", "Bearer"}}},
        {"POST", "/api/restore", to_json(new_store()), {}},
        {"POST", "/api/backups/restore", R"({"name":"data-2026-03-04.json"})", {}},
        {"POST", "/api/companies/switch", R"({"company_id":"comp-1"})", {}},
        {"POST", "/api/account/logout", "", {}},
        {"POST", "/api/updater/install", "", {}},
        {"DELETE", "/api/customers/" + id, "", {}},
        {"PUT", "/api/customers", kCustomer, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const HttpReply r = server_.request_without_token(c.method, c.target, c.body, c.headers);
        EXPECT_EQ(r.status, 401) << r.body;
        EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_NE(r.body.find("connection token"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("Asha"), std::string::npos) << "no data in the refusal";
    }
    EXPECT_EQ(books(), before);
    EXPECT_EQ(file_bytes("data.json"), store_before);
    EXPECT_EQ(file_bytes("data.journal"), journal_before);
    // With it, the same change goes through.
    EXPECT_EQ(server_.request("DELETE", "/api/customers/" + id).status, 200);
}

TEST_F(Access, ThePageWithoutTheTokenTellsHowToOpenTheProgramAndShowsNoData) {
    for (const char* target : {"/", "/index.html", "/?token=" /* empty */, "/?token=0123"}) {
        SCOPED_TRACE(target);
        const HttpReply page = server_.request_without_token("GET", target);
        EXPECT_EQ(page.status, 401);
        EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(page.header("Set-Cookie"), std::nullopt);
        EXPECT_NE(page.body.find("Open Copperquill from its own address"), std::string::npos) << page.body;
        EXPECT_EQ(page.body.find("Asha"), std::string::npos);
        EXPECT_EQ(page.body.find("/js/main.js"), std::string::npos) << "not the program's page";
    }
    // The page's files hold no data and are served to anyone.
    for (const char* target : {"/js/main.js", "/style.css", "/assets/icon.ico"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(server_.request_without_token("GET", target).status, 200);
    }
    EXPECT_EQ(server_.request_without_token("GET", "/nothing").status, 404);
}

TEST_F(Access, ThePageAddressSetsAStrictHttpOnlyCookieForThisPortAndMovesOnWithoutTheToken) {
    const std::string address = server_.page_address();
    ASSERT_EQ(address.rfind("http://127.0.0.1:" + std::to_string(server_.port()) + "/?token=", 0), 0u) << address;
    const std::string token = address.substr(address.find("token=") + 6);
    const HttpReply landing = server_.request_without_token("GET", "/?token=" + token + "&view=register");
    EXPECT_EQ(landing.status, 200);
    EXPECT_EQ(landing.header("Set-Cookie"),
              "copperquill-" + std::to_string(server_.port()) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(landing.header("Cache-Control"), "no-store");
    EXPECT_EQ(landing.header("Referrer-Policy"), "no-referrer");
    EXPECT_NE(landing.body.find("content=\"0;url=/?view=register\""), std::string::npos) << landing.body;
    EXPECT_EQ(landing.body.find(token), std::string::npos);
    EXPECT_EQ(landing.body.find("Asha"), std::string::npos) << "the landing itself shows nothing";

    // The cookie opens the page and the API; so does the header of programs other than a browser.
    const HeaderList cookie = {{"Cookie", server_.cookie()}};
    const HttpReply page = server_.request_without_token("GET", "/", "", cookie);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("/js/main.js"), std::string::npos);
    EXPECT_EQ(server_.request_without_token("GET", "/api/customers", "", cookie).status, 200);
    EXPECT_EQ(server_.request_without_token("GET", "/api/customers", "", {{"Authorization", "Bearer " + token}}).status,
              200);
    // Another server's token (another start) opens nothing here.
    TestServer other;
    EXPECT_EQ(server_.request_without_token("GET", "/api/customers", "", {{"Cookie", other.cookie()}}).status, 401);
}

// The page a second start opens in the browser (a file) moves on to the
// page's address: a navigation the browser marks cross-site. Opening the page
// so is let through; nothing else of another site is.
TEST_F(Access, OnlyOpeningThePageItselfIsLetThroughFromAnotherSite) {
    const std::string address = server_.page_address();
    const std::string landing = address.substr(address.find('/', 7));
    struct Case {
        std::string method, target, mode, dest;
        bool token;
        int status;
    };
    const Case cases[] = {
        {"GET", landing, "navigate", "document", false, 200},  // the token's address: lands
        {"GET", "/", "navigate", "document", false, 401},      // the page telling how to open it
        {"GET", "/", "navigate", "document", true, 200},       // the cookie (a browser sends none from another site)
        {"GET", "/index.html", "navigate", "document", false, 401},
        {"GET", landing, "navigate", "iframe", false, 403},  // framed by another site
        {"GET", landing, "no-cors", "image", false, 403},
        {"GET", "/api/backup", "navigate", "document", true, 403},
        {"GET", "/js/main.js", "navigate", "document", false, 403},
        {"POST", "/", "navigate", "document", false, 403},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target.substr(0, 20) + " " + c.mode + " " + c.dest);
        const HeaderList headers = {
            {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", c.mode}, {"Sec-Fetch-Dest", c.dest}};
        const HttpReply r = c.token ? server_.request(c.method, c.target, "", headers)
                                    : server_.request_without_token(c.method, c.target, "", headers);
        EXPECT_EQ(r.status, c.status) << r.body.substr(0, 200);
    }
}

TEST_F(Access, TheHostAndOriginChecksStillComeFirst) {
    EXPECT_EQ(server_.request("GET", "/api/customers", "", {{"Host", "evil.example:80"}}).status, 403);
    EXPECT_EQ(server_.request("POST", "/api/customers", kCustomer, {{"Origin", "http://evil.example"}}).status, 403);
    EXPECT_EQ(server_.request_without_token("GET", "/api/customers", "", {{"Host", "evil.example:80"}}).status, 403);
}

}  // namespace
}  // namespace cq::test
