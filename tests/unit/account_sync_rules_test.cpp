// Identities, addresses, trimming, the login answer and the account texts.
#include <gtest/gtest.h>

#include "api/account_handlers.hpp"
#include "sync/account_rules.hpp"
#include "sync/sync_engine.hpp"
#include "sync/sync_thread.hpp"

namespace cq {
namespace {

using namespace account;

TEST(AccountRules, CloudBaseAndLoginAddress) {
    const struct {
        const char* url;
        const char* base;
    } cases[] = {
        {"https://c.example/api/data", "https://c.example"},
        {"https://c.example/api/data/", "https://c.example/api/data"},
        {"https://c.example///", "https://c.example"},
        {"https://c.example/api/data/api/data", "https://c.example/api/data"},
        {"https://c.example/v1/api/database", "https://c.example/v1/api/database"},
        {"https://c.example//api/data", "https://c.example"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cloud_base(c.url), c.base) << c.url;
        EXPECT_EQ(login_url(c.url), std::string(c.base) + "/api/auth/login") << c.url;
    }
}

TEST(AccountRules, IdentityAndDisplayNameFromEmail) {
    const struct {
        const char* email;
        const char* id;
        const char* name;
    } cases[] = {
        {"first.last@mail.example.com", "usr_first_last_mail_example_com", "first.last"},
        {"no-at-sign", "usr_no-at-sign", "no-at-sign"},
        {"@host.in", "usr__host_in", ""},
        {"a@b@c", "usr_a_b_c", "a"},
        {"", "usr_", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(offline_identity(c.email), c.id) << c.email;
        EXPECT_EQ(display_name(c.email), c.name) << c.email;
    }
}

TEST(AccountRules, TrimRemovesSurroundingSpaceOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b  ", "a b"},
        {"\t\r\n x \v\f", "x"},
        {"\xC2\xA0name\xE3\x80\x80", "name"},  // no-break space, ideographic space
        {"\xE2\x80\x83 \xE2\x80\xA8", ""},     // em space, line separator
        {"caf\xC3\xA9", "caf\xC3\xA9"},        // non-space multibyte end kept
        {"\xE0\xA4\x85 ", "\xE0\xA4\x85"},     // Devanagari letter kept
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(trim_space(c.in), c.out) << c.in;
}

TEST(AccountRules, UpdateAppliesPresentFieldsOnly) {
    UserAccount base = record_defaults<UserAccount>();
    base.email = "old@x.in";
    base.auth_token = "tok";

    UpdateAccountReq u;
    u.email = "  ";
    u.full_name = " New Name ";
    u.cloud_api_url = "\thttps://n.example/api/data\n";
    u.sync_enabled = false;
    UserAccount a = base;
    apply_account_update(a, u);
    EXPECT_EQ(a.email, "old@x.in");
    EXPECT_EQ(a.full_name, "New Name");
    EXPECT_EQ(a.cloud_api_url, "https://n.example/api/data");
    EXPECT_FALSE(a.sync_enabled);
    EXPECT_TRUE(a.auto_sync);
    EXPECT_EQ(a.auth_token, "") << "a token never goes to another cloud address";
    EXPECT_FALSE(a.is_logged_in);

    u.cloud_api_url = std::nullopt;  // the address as it was: the token stays
    a = base;
    apply_account_update(a, u);
    EXPECT_EQ(a.auth_token, "tok");

    a = base;
    apply_account_update(a, UpdateAccountReq{});
    EXPECT_TRUE(records_equal(a, base));
}

TEST(AccountRules, LoginAnswerReading) {
    const struct {
        const char* body;
        LoginAnswer want;
    } cases[] = {
        {R"({"data":{"user":{"id":"u1","full_name":"N"},"session":{"access_token":"t"}}})", {"u1", "N", "t"}},
        {R"({"data":{"user":{"id":7,"full_name":null},"session":"x"}})", {"", "", ""}},
        {R"({"data":[]})", {"", "", ""}},
        {R"([1,2])", {"", "", ""}},
        {R"("text")", {"", "", ""}},
    };
    for (const auto& c : cases) {
        const LoginAnswer got = read_login_answer(c.body);
        EXPECT_EQ(got.user_id, c.want.user_id) << c.body;
        EXPECT_EQ(got.full_name, c.want.full_name) << c.body;
        EXPECT_EQ(got.access_token, c.want.access_token) << c.body;
    }
    EXPECT_THROW(read_login_answer(""), std::runtime_error);
    EXPECT_THROW(read_login_answer("<html>"), std::runtime_error);
}

TEST(AccountRules, Texts) {
    EXPECT_EQ(online_link_message("a@b.in"), "Logged in and linked cloud account: a@b.in");
    EXPECT_EQ(offline_link_message("a@b.in"),
              "Account a@b.in saved locally in offline mode. Sync will run automatically when "
              "internet connection is available.");
    EXPECT_EQ(login_request_body("a@b.in", "p\"w"), R"({"email":"a@b.in","password":"p\"w"})");

    EXPECT_EQ(run_message(4, true, "usr_9"), "Successfully synced 4 records to cloud database for account usr_9");
    EXPECT_EQ(run_message(0, true, "usr_9"), "Cloud database connection established; local records remain secured.");
    EXPECT_EQ(run_message(0, false, "usr_9"), "All local data is already up-to-date with cloud database.");
    EXPECT_EQ(status_message(false, 3), "Working Offline. Invoices and data are saved locally on this PC.");
    EXPECT_EQ(status_message(true, 3), "Online. 3 unsynced record(s) ready to sync to cloud.");
    EXPECT_EQ(status_message(true, 0), "Online. All records are synced with cloud database.");
}

TEST(SyncBackoff, DelayDoublesUpToTheCap) {
    using namespace std::chrono_literals;
    const struct {
        int failures;
        std::chrono::seconds delay;
    } cases[] = {{0, 30s}, {1, 60s}, {2, 120s}, {5, 960s}, {6, 1800s}, {40, 1800s}};
    for (const auto& c : cases) EXPECT_EQ(backoff_delay(c.failures, 30s, 1800s), c.delay) << c.failures;
}

}  // namespace
}  // namespace cq
