// Who gets into the books: the decision for each kind of request, the
// token's comparison and form, and the landing that keeps it in a cookie.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/page_access.hpp"

namespace cq {
namespace {

const std::string kToken(64, 'a');
const std::string kOther = std::string(63, 'a') + "b";
constexpr int kPort = 19280;

TEST(PageAccess, EachKindOfRequestNeedsTheTokenWhereItHoldsData) {
    const std::string cookie = "copperquill-19280=" + kToken;
    struct Case {
        const char* what;
        std::string path, query, cookies, authorization;
        Access expected;
    };
    const Case cases[] = {
        // The API: the cookie or the bearer header, nothing else.
        {"api, nothing", "/api/backup", "", "", "", Access::refuse},
        {"api, cookie", "/api/backup", "", cookie, "", Access::allowed},
        {"api, cookie among others", "/api/customers", "", "theme=dark; " + cookie + "; x=1", "", Access::allowed},
        {"api, quoted cookie", "/api/customers", "", "copperquill-19280=\"" + kToken + "\"", "", Access::allowed},
        {"api, bearer", "/api/backup", "", "", "Bearer " + kToken, Access::allowed},
        {"api, bearer in other case", "/api/backup", "", "", "bearer " + kToken, Access::allowed},
        {"api, wrong cookie", "/api/backup", "", "copperquill-19280=" + kOther, "", Access::refuse},
        {"api, cookie of another port", "/api/backup", "", "copperquill-19281=" + kToken, "", Access::refuse},
        {"api, cookie of the same port and one wrong", "/api/backup", "", "copperquill-19280=" + kOther + "; " + cookie,
         "", Access::allowed},
        {"api, token cut short", "/api/backup", "", "copperquill-19280=" + kToken.substr(1), "", Access::refuse},
        {"api, token with more", "/api/backup", "", cookie + "a", "", Access::refuse},
        {"api, empty cookie", "/api/backup", "", "copperquill-19280=", "", Access::refuse},
        {"api, wrong bearer", "/api/backup", "", "", "Bearer " + kOther, Access::refuse},
        {"api, basic scheme", "/api/backup", "", "", "Basic " + kToken, Access::refuse},
        {"api, bare token", "/api/backup", "", "", kToken, Access::refuse},
        {"api, token in the query", "/api/backup", "token=" + kToken, "", "", Access::refuse},
        {"api, unknown route", "/api/nothing-here", "", "", "", Access::refuse},
        {"api itself", "/api", "", "", "", Access::refuse},
        {"api change", "/api/backups/restore", "", "", "", Access::refuse},
        // The page: in with the cookie, landing with the right token, else how to open it.
        {"page, nothing", "/", "", "", "", Access::explain},
        {"page, cookie", "/", "", cookie, "", Access::allowed},
        {"index, cookie", "/index.html", "", cookie, "", Access::allowed},
        {"page, bearer", "/", "", "", "Bearer " + kToken, Access::allowed},
        {"page, right token", "/", "token=" + kToken, "", "", Access::land},
        {"index, right token among others", "/index.html", "x=1&token=" + kToken, "", "", Access::land},
        {"page, wrong token", "/", "token=" + kOther, "", "", Access::explain},
        {"page, wrong token with the cookie", "/", "token=" + kOther, cookie, "", Access::explain},
        {"page, empty token", "/", "token=", "", "", Access::explain},
        {"page, undecodable token", "/", "token=%zz", "", "", Access::explain},
        // What holds no data: the page's modules, style, icons, fonts, unknown paths.
        {"script module", "/js/main.js", "", "", "", Access::allowed},
        {"style", "/style.css", "", "", "", Access::allowed},
        {"icon", "/assets/icon.ico", "", "", "", Access::allowed},
        {"unknown", "/apix", "", "", "", Access::allowed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decide_access(c.path, c.query, {c.cookies, c.authorization}, kToken, kPort), c.expected);
    }
}

TEST(PageAccess, AServerWithoutATokenLetsNobodyIn) {
    EXPECT_EQ(decide_access("/api/backup", "", {"copperquill-19280=", "Bearer "}, "", kPort), Access::refuse);
    EXPECT_EQ(decide_access("/", "token=", {}, "", kPort), Access::explain);
}

TEST(PageAccess, SecretsCompareWhole) {
    EXPECT_TRUE(same_secret(kToken, kToken));
    EXPECT_TRUE(same_secret("", ""));
    EXPECT_FALSE(same_secret(kToken, kOther));
    EXPECT_FALSE(same_secret(kToken, kToken.substr(0, 63)));
    EXPECT_FALSE(same_secret("b" + kToken.substr(1), kToken));
}

TEST(PageAccess, TokensAre32RandomBytesInHex) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string token = new_access_token();
        EXPECT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);
}

std::string header(const Response& r, const std::string& name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "<none>";
}

TEST(PageAccess, TheLandingKeepsTheTokenInAStrictHttpOnlyCookieAndMovesOnWithoutIt) {
    const Response r = landing_answer("/index.html", "x=1&token=" + kToken + "&y=a%26b", kToken, kPort);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(header(r, "Set-Cookie"), "copperquill-19280=" + kToken + "; Path=/; HttpOnly; SameSite=Strict");
    EXPECT_EQ(header(r, "Cache-Control"), "no-store");
    EXPECT_EQ(header(r, "Referrer-Policy"), "no-referrer");
    EXPECT_NE(r.body.find("<meta http-equiv=\"refresh\" content=\"0;url=/index.html?x=1&amp;y=a%26b\">"),
              std::string::npos)
        << r.body;
    EXPECT_EQ(r.body.find(kToken), std::string::npos) << "the page it moves on to holds no token";

    const Response plain = landing_answer("/", "token=" + kToken, kToken, kPort);
    EXPECT_NE(plain.body.find("content=\"0;url=/\""), std::string::npos) << plain.body;
}

TEST(PageAccess, RefusalsSayHowToGetInAndHoldNoData) {
    const Response api = refused_answer();
    EXPECT_EQ(api.status, 401);
    EXPECT_EQ(header(api, "Content-Type"), "application/json; charset=utf-8");
    EXPECT_NE(api.body.find("connection token"), std::string::npos) << api.body;
    const Response page = explaining_answer();
    EXPECT_EQ(page.status, 401);
    EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page.body.find("--headless"), std::string::npos);
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
}

TEST(PageAccess, ThePageAddressCarriesTheToken) {
    EXPECT_EQ(page_address(19281, kToken), "http://127.0.0.1:19281/?token=" + kToken);
    EXPECT_EQ(access_cookie_name(19281), "copperquill-19281");
}

}  // namespace
}  // namespace cq
