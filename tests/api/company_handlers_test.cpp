#include <regex>

#include "api/company_handlers.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"

namespace cq::test {
namespace {

Json company(const std::string& id, const std::string& name) {
    Json p = Json::parse(to_json(record_defaults<Profile>()));
    p["id"] = id;
    p["company_name"] = name;
    p["synced"] = true;
    return p;
}

class Companies : public HandlerTest {
protected:
    // A store that has never had a company: no list, no active id.
    Companies() {
        state.store.write([](AppData& d) {
            d.companies.clear();
            d.active_company_id.clear();
            d.profile = record_defaults<Profile>();
        });
    }
    Json list() { return ok(handle_list_companies, "GET", "/api/companies"); }
    Json profile() { return ok(handle_get_profile, "GET", "/api/profile"); }
    Json save(const Json& p) { return ok(handle_save_company, "POST", "/api/companies", p.dump()); }
};

TEST_F(Companies, FirstBecomesActiveLaterOnesDoNot) {
    EXPECT_EQ(call(handle_list_companies, "GET", "/api/companies").body, R"({"active_company_id":"","companies":[]})");

    const Json a = save(company("", "Alpha"));
    const std::string a_id = a["id"];
    EXPECT_TRUE(std::regex_match(a_id, std::regex("comp-[0-9]{13}"))) << a_id;
    EXPECT_EQ(a["synced"], false);
    EXPECT_EQ(a["user_id"], "usr_local");
    EXPECT_EQ(list()["active_company_id"], a_id);
    EXPECT_EQ(profile(), a);

    save(company("comp-b", "Beta"));
    Json l = list();
    EXPECT_EQ(l["active_company_id"], a_id);
    ASSERT_EQ(l["companies"].size(), 2u);
    EXPECT_EQ(l["companies"][1]["company_name"], "Beta");
    EXPECT_EQ(profile()["company_name"], "Alpha");

    // Editing the active company refreshes the working copy; an inactive one does not.
    Json a2 = a;
    a2["company_name"] = "Alpha Two";
    save(a2);
    save(company("comp-b", "Beta Two"));
    EXPECT_EQ(profile()["company_name"], "Alpha Two");
    l = list();
    EXPECT_EQ(l["companies"][0]["company_name"], "Alpha Two");
    EXPECT_EQ(l["companies"][1]["company_name"], "Beta Two");
    EXPECT_EQ(Json::parse(file_text())["profile"]["company_name"], "Alpha Two");
}

TEST_F(Companies, ListWritesKeysAlphabetically) {
    save(company("comp-a", "Alpha"));
    const std::string body = call(handle_list_companies, "GET", "/api/companies").body;
    EXPECT_EQ(body.rfind(R"({"active_company_id":"comp-a","companies":[{"bank_account_no":"")", 0), 0u) << body;
    EXPECT_NE(body.find(R"("user_id":"usr_local"}]})"), std::string::npos) << body;
    // The working profile keeps record order.
    EXPECT_EQ(call(handle_get_profile, "GET", "/api/profile").body.rfind(R"({"id":"comp-a",)", 0), 0u);
}

TEST_F(Companies, SwitchCopiesTheCompanyAndLeavesMasterDataAlone) {
    save(company("comp-a", "Alpha"));
    save(company("comp-b", "Beta"));
    ok(handle_save_customer, "POST", "/api/customers",
       R"({"id":"cust-c1","name":"N","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""})");
    const Json customers = ok(handle_list_customers, "GET", "/api/customers");

    EXPECT_EQ(ok(handle_switch_company, "POST", "/api/companies/switch", R"({"company_id":"comp-b"})"),
              Json::parse(R"({"success":true})"));
    EXPECT_EQ(list()["active_company_id"], "comp-b");
    EXPECT_EQ(profile(), list()["companies"][1]);
    EXPECT_EQ(Json::parse(file_text())["active_company_id"], "comp-b");
    EXPECT_EQ(ok(handle_list_customers, "GET", "/api/customers"), customers);
}

TEST_F(Companies, SwitchErrorsLeaveTheFileUntouched) {
    save(company("comp-a", "Alpha"));
    const std::string before = file_text();
    // An unsaved change in memory: any save by a refused switch would show in the file.
    state.store.write([](AppData& d) { d.next_invoice_num = 99; });

    struct Case {
        const char* body;
        int status;
        const char* message;  // prefix of the error
    };
    const Case cases[] = {
        {R"({"company_id":5})", 400, "company_id is required"},
        {"[]", 400, "company_id is required"},
        {"{}", 400, "company_id is required"},
        {R"({"company_id":null})", 400, "company_id is required"},
        {R"({"company_id":"comp-zz"})", 404, "Company not found"},
        {R"({"company_id":"comp-a"} x)", 400, ""},  // not JSON: the reader's own message
        {"", 400, ""},
    };
    for (const Case& c : cases) {
        const std::string message = refused(c.status, handle_switch_company, "POST", "/api/companies/switch", c.body);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.body << " -> " << message;
        if (std::string(c.message).empty()) {
            EXPECT_NE(message, "company_id is required") << c.body;
        }
    }
    EXPECT_EQ(file_text(), before);
    EXPECT_FALSE(state.store.poisoned());
    EXPECT_EQ(list()["active_company_id"], "comp-a");
}

TEST_F(Companies, ProfileSaveReplacesWorkingCopyAndAppendsUnknownCompany) {
    save(company("comp-a", "Alpha"));
    EXPECT_EQ(ok(handle_save_profile, "POST", "/api/profile", company("comp-new", "Gamma").dump()),
              Json::parse(R"({"success":true})"));
    const Json p = profile();
    EXPECT_EQ(p["id"], "comp-new");
    EXPECT_EQ(p["synced"], false);
    EXPECT_EQ(p["user_id"], "usr_local");
    const Json l = list();
    EXPECT_EQ(l["active_company_id"], "comp-a");
    ASSERT_EQ(l["companies"].size(), 2u);
    EXPECT_EQ(l["companies"][1], p);

    // An existing company is replaced in place; a profile without an id is
    // the active company's, never a company whose id is empty.
    ok(handle_save_profile, "POST", "/api/profile", company("comp-a", "Alpha Renamed").dump());
    EXPECT_EQ(list()["companies"][0]["company_name"], "Alpha Renamed");
    ok(handle_save_profile, "POST", "/api/profile", company("", "No Id").dump());
    const Json after = list()["companies"];
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["id"], "comp-a");
    EXPECT_EQ(after[0]["company_name"], "No Id");
    EXPECT_EQ(profile()["id"], "comp-a");
    EXPECT_EQ(profile()["company_name"], "No Id");

    Json bad = company("comp-a", "x");
    bad.erase("gstin");
    refused(400, handle_save_profile, "POST", "/api/profile", bad.dump());
    refused(400, handle_save_company, "POST", "/api/companies", bad.dump());
    EXPECT_EQ(profile()["company_name"], "No Id");
}

}  // namespace
}  // namespace cq::test
