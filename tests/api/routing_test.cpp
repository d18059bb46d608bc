#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <sstream>

#include "api/handler_fixture.hpp"
#include "api/test_server.hpp"
#include "store/json_write.hpp"

using namespace cq;
using namespace cq::test;
using nlohmann::json;

namespace {

// Answers which route was reached and the request as the handler saw it.
template <int N>
Response echo(const Request& req) {
    json j = {{"route", N},       {"method", req.method}, {"target", req.target},
              {"path", req.path}, {"query", req.query},   {"body", req.body}};
    return Response::json(j.dump());
}

Response refuse_with_awkward_text(const Request&) {
    throw Failure(FailureKind::refused, "bad \"name\" \\ here\nnext\ttab \x01 and \xff byte");
}

Response fail_unexpectedly(const Request&) { throw std::runtime_error("secret-internal-detail"); }

Response decode_customer(AppState& state, const Request& req) {
    Customer c = decode_body<Customer>(req);
    state.store.write([&](AppData& d) { d.customers.push_back(c); });
    return Response::success();
}

Response read_customers(AppState& state, const Request&) {
    return Response::json(state.store.read([](const AppData& d) { return to_json(d.customers); }));
}

Response updater_state(UpdaterStatus& u, const Request&) {
    return Response::json(json({{"state", u.info().state}}).dump());
}

const Route kTable[] = {
    {"GET", "/api/documents/", Match::prefix, &echo<1>, Changes::nothing},  // a prefix listed before the exact paths
    {"GET", "/api/documents", Match::exact, &echo<2>, Changes::nothing},
    {"GET", "/api/documents/*/qr.svg", Match::pattern, &echo<8>, Changes::nothing},  // before the prefix above
    {"GET", "/api/overview", Match::exact, &echo<3>, Changes::nothing},
    {"GET", "/api/fail", Match::exact, &fail_unexpectedly, Changes::nothing},
    {"GET", "/api/refuse", Match::exact, &refuse_with_awkward_text, Changes::nothing},
    {"GET", "/api/customers", Match::exact, &read_customers, Changes::nothing},
    {"GET", "/api/updater/status", Match::exact, &updater_state, Changes::nothing},
    {"POST", "/api/customers", Match::exact, &decode_customer, Changes::store},
    {"POST", "/api/echo", Match::exact, &echo<4>, Changes::nothing},
    {"DELETE", "/api/documents/", Match::prefix, &echo<5>, Changes::nothing},
    {"DELETE", "/api/doc", Match::prefix, &echo<6>, Changes::nothing},  // overlaps the one above; order decides
    {"DELETE", "/api/products/", Match::prefix, &echo<7>, Changes::nothing},
};

const char* kCustomer = R"({"id":"cust-9","name":"Ravi","gstin":"","pan":"","email":"","phone":"","address":"",)"
                        R"("state_name":"","state_code":""})";

}  // namespace

TEST(RouteMatching, ExactThenPatternThenPrefixesInTableOrder) {
    struct Case {
        const char* method;
        const char* path;
        int route;  // 0: no route
    };
    const Case cases[] = {
        {"GET", "/api/documents", 2},
        {"GET", "/api/documents/", 1},
        {"GET", "/api/documents/x", 1},
        {"GET", "/api/Documents", 0},
        {"GET", "/api/overview/", 0},
        {"POST", "/api/overview", 0},
        {"DELETE", "/api/documents/x", 5},
        {"DELETE", "/api/docx", 6},
        {"DELETE", "/api/products/", 7},
        {"DELETE", "/api/products", 0},
        {"HEAD", "/api/documents", 0},
        {"get", "/api/documents", 0},
        {"GET", "/api/documents/d-1/qr.svg", 8},
        {"GET", "/api/documents//qr.svg", 1},
        {"GET", "/api/documents/a/b/qr.svg", 1},
        {"GET", "/api/documents/d-1/qr.svgz", 1},
        {"GET", "/api/documents/qr.svg", 1},
        {"DELETE", "/api/documents/d-1/qr.svg", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const Route* r = find_route(kTable, c.method, c.path);
        if (c.route == 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            UpdaterStatus u{release_update_key()};
            AppState s("unused.json", new_store());
            Context ctx{s, u};
            EXPECT_EQ(json::parse(dispatch(ctx, Request{c.method, c.path, c.path, "", ""}, kTable).body)["route"],
                      c.route);
        }
    }
}

TEST(Routing, TargetsReachTheirHandlersVerbatim) {
    TestServer server(kTable);
    struct Case {
        const char* method;
        const char* target;
        int route;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"GET", "/api/documents?type=sale_invoice", 2, "/api/documents", "type=sale_invoice"},
        {"GET", "/api/documents/", 1, "/api/documents/", ""},
        {"GET", "/api/documents/a/b", 1, "/api/documents/a/b", ""},
        {"GET", "/api/documents/a%20b", 1, "/api/documents/a b", ""},
        {"GET", "/api/documents/victim%3Fx?y=%3F", 1, "/api/documents/victim?x", "y=%3F"},
        {"GET", "/api/documents/50%25+1%", 1, "/api/documents/50%+1%", ""},
        {"GET", "/api/documents/%E2%82%B9", 1, "/api/documents/\xE2\x82\xB9", ""},
        {"GET", "/api/documents/x?y", 1, "/api/documents/x", "y"},
        {"GET", "/api/documents?", 2, "/api/documents", ""},
        {"DELETE", "/api/products/", 7, "/api/products/", ""},
        {"DELETE", "/api/documents/doc-1?z=1", 5, "/api/documents/doc-1", "z=1"},
        {"POST", "/api/echo?a=%41", 4, "/api/echo", "a=%41"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        HttpReply r = server.request(c.method, c.target);
        ASSERT_EQ(r.status, 200) << r.body;
        json j = json::parse(r.body);
        EXPECT_EQ(j["route"], c.route);
        EXPECT_EQ(j["method"], c.method);
        EXPECT_EQ(j["target"], c.target);
        EXPECT_EQ(j["path"], c.path);
        EXPECT_EQ(j["query"], c.query);
    }
}

TEST(Routing, IdentifiersComeFromTheDecodedPathWithoutTheQuery) {
    TestServer server;  // the real table
    server.state().store.write([](AppData& d) {
        for (const char* id : {"victim", "victim?x", "a/b"}) {
            Customer c = record_defaults<Customer>();
            c.id = id;
            c.name = id;
            d.customers.push_back(c);
        }
    });
    auto ids = [&] {
        std::vector<std::string> out;
        server.state().store.read([&](const AppData& d) {
            for (const Customer& c : d.customers) out.push_back(c.id);
        });
        return out;
    };
    EXPECT_EQ(server.request("DELETE", "/api/customers/victim%3Fx").status, 200);
    EXPECT_EQ(ids(), (std::vector<std::string>{"victim", "a/b"}));
    EXPECT_EQ(server.request("DELETE", "/api/customers/a%2Fb?victim").status, 200);
    EXPECT_EQ(ids(), (std::vector<std::string>{"victim"}));

    // A path that decodes to bytes that are not UTF-8 reaches no handler.
    HttpReply bad = server.request("DELETE", "/api/customers/victim%FF");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body, R"({"error":"The request path is not percent-encoded UTF-8"})");
    EXPECT_EQ(server.request("GET", "/api/documents/%C0%AF").status, 400);
    EXPECT_EQ(ids(), (std::vector<std::string>{"victim"}));
}

TEST(Routing, UnroutedMethodsAndPathsAreNotFound) {
    TestServer server;  // the real table
    struct Case {
        const char* method;
        const char* target;
    };
    const Case cases[] = {
        {"GET", "/INDEX.HTML"},
        {"GET", "/api/overview/"},
        {"GET", "/index.html/"},
        {"GET", "/nothing"},
        {"OPTIONS", "/api/documents"},
        {"PUT", "/api/customers"},
        {"PATCH", "/"},
        {"TRACE", "/"},
        {"DELETE", "/"},
        {"POST", "/"},
        {"BREW", "/"},
        {"OPTIONS", "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        HttpReply r = server.request(c.method, c.target, std::string(c.method) == "PUT" ? "{}" : "");
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body, R"({"error":"Not Found"})");
        EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    }
    // HEAD gets the same answer without its body.
    HttpReply head = server.request("HEAD", "/");
    EXPECT_EQ(head.status, 404);
    EXPECT_EQ(head.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(head.header("Content-Length"), "21");
}

// Whether a route changes the store is said by its row, not by its method,
// and only the answers of those that do tell whether the store file holds
// the change: refusals too, and the POSTs that change nothing never.
TEST(RouteTable, EachRouteSaysWhetherItChangesTheStore) {
    struct Case {
        const char* method;
        const char* path;
        Changes changes;
        const char* body;  // sent through the dispatcher: an answer, refused or not
    };
    const Case cases[] = {
        {"GET", "/api/documents", Changes::nothing, ""},
        {"GET", "/api/documents/doc-404", Changes::nothing, ""},
        {"POST", "/api/documents", Changes::store, "{"},
        {"POST", "/api/customers", Changes::store, kCustomer},
        {"POST", "/api/calculate", Changes::nothing, "{"},
        {"POST", "/api/updater/toggle", Changes::nothing, R"({"enabled":false})"},
        {"POST", "/api/restore", Changes::store, "[]"},
        {"POST", "/api/sync/trigger", Changes::store, nullptr},
        {"DELETE", "/api/customers/cust-9", Changes::store, ""},
    };
    UpdaterStatus u{release_update_key()};
    AppState s(make_temp_dir() / "data.json", new_store());
    plug_store_indexes(s.store);
    Context ctx{s, u};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const Route* r = find_route(route_table(), c.method, c.path);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->changes, c.changes);
        if (c.body == nullptr) continue;  // would reach for the network
        const Response answer = dispatch(ctx, Request{c.method, c.path, c.path, "", c.body});
        const bool told = std::any_of(answer.headers.begin(), answer.headers.end(),
                                      [](const auto& h) { return h.first == "X-Store-Saved"; });
        EXPECT_EQ(told, c.changes == Changes::store) << answer.status << " " << answer.body;
    }
    std::filesystem::remove_all(s.store.file().parent_path());
}

// Which requests are heavy: whole lists, reports, exports, backups, restores
// and calls to the cloud; the page's files, single records, pages of a list
// and small changes are light, and so is what no route takes.
TEST(RouteTable, HeavyRequestsAreTheLargeAndSlowOnes) {
    struct Case {
        const char* method;
        const char* path;
        const char* query;
        bool heavy;
    };
    const Case cases[] = {
        {"GET", "/", "", false},
        {"GET", "/js/main.js", "", false},
        {"GET", "/style.css", "", false},
        {"GET", "/assets/logo.png", "", false},
        {"GET", "/api/profile", "", false},
        {"GET", "/api/overview", "", false},
        {"GET", "/api/products", "", false},
        {"GET", "/api/store/status", "", false},
        {"GET", "/api/documents/doc-1", "", false},
        {"GET", "/api/documents", "limit=50&sort=newest", false},
        {"GET", "/api/documents", "", true},
        {"GET", "/api/documents", "type=sale_invoice", true},
        {"GET", "/api/inventory/adjustments", "limit=20", false},
        {"GET", "/api/inventory/adjustments", "", true},
        {"GET", "/api/backup", "", true},
        {"GET", "/api/ledger", "party=cust-1", true},
        {"GET", "/api/reports/gstr1", "from=2026-04-01&to=2026-04-30", true},
        {"GET", "/api/reports/daybook", "", true},
        {"GET", "/api/export/documents.csv", "", true},
        {"GET", "/api/export/gstr1/b2b.csv", "", true},
        {"POST", "/api/documents", "", false},
        {"POST", "/api/calculate", "", false},
        {"POST", "/api/restore", "", true},
        {"POST", "/api/backups/restore", "", true},
        {"POST", "/api/sync/trigger", "", true},
        {"DELETE", "/api/documents/doc-1", "", false},
        {"GET", "/api/no-such-route", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path + "?" + c.query);
        EXPECT_EQ(is_heavy_request(route_table(), c.method, c.path, c.query), c.heavy);
    }
}

TEST(Routing, PageIsServedWhateverTheQuery) {
    TestServer server;
    const std::string page = server.request("GET", "/").body;
    ASSERT_FALSE(page.empty());
    for (const char* target : {"/?x=1", "/index.html", "/index.html?v=2"}) {
        SCOPED_TRACE(target);
        HttpReply r = server.request("GET", target);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, page);
    }
}

TEST(Responses, BuiltInFilesCarryTheirKindsHeadersAndBytes) {
    TestServer server;
    struct Case {
        const char* target;
        const char* file;  // several, comma-separated, are served one after another
        const char* type;
        const char* cache;
    };
    const Case cases[] = {
        // The page is put together from the shell and one file per view and dialog.
        {"/",
         "web/src/shell.top.html,web/src/dashboard.view.html,web/src/editor.view.html,"
         "web/src/register.view.html,web/src/daybook.view.html,web/src/gstr1.view.html,"
         "web/src/gstr3b.view.html,web/src/outstanding.view.html,web/src/ledger.view.html,"
         "web/src/products.view.html,web/src/inventory.view.html,web/src/customers.view.html,"
         "web/src/suppliers.view.html,web/src/transporters.view.html,web/src/company.view.html,"
         "web/src/backup.view.html,web/src/print.dialog.html,web/src/customer.dialog.html,"
         "web/src/supplier.dialog.html,web/src/product.dialog.html,"
         "web/src/stock-adjust.dialog.html,web/src/transporter.dialog.html,"
         "web/src/account.dialog.html,web/src/ask.dialog.html,web/src/eway.dialog.html,web/src/shell.end.html",
         "text/html; charset=utf-8", "no-cache"},
        {"/style.css", "web/style.css", "text/css; charset=utf-8", "no-cache"},
        {"/assets/icon.ico", "web/assets/icon.ico", "image/x-icon", "public, max-age=86400"},
        {"/assets/logo.png", "web/assets/logo.png", "image/png", "public, max-age=86400"},
        // The icon set comes from the npm package, served under our own paths.
        {"/assets/fontawesome/css/all.min.css", "node_modules/@fortawesome/fontawesome-free/css/all.min.css",
         "text/css; charset=utf-8", "public, max-age=86400"},
        {"/assets/fontawesome/webfonts/fa-solid-900.woff2",
         "node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.woff2", "font/woff2",
         "public, max-age=86400"},
        // So is the page's own type; this face holds the rupee sign.
        {"/assets/noto-sans/noto-sans-latin-ext-wght-normal.woff2",
         "node_modules/@fontsource-variable/noto-sans/files/noto-sans-latin-ext-wght-normal.woff2", "font/woff2",
         "public, max-age=86400"},
        {"/assets/noto-sans/noto-sans-mono-latin-ext-wght-normal.woff2",
         "node_modules/@fontsource-variable/noto-sans-mono/files/noto-sans-mono-latin-ext-wght-normal.woff2",
         "font/woff2", "public, max-age=86400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A browser's usual headers must not change the bytes (no compression, no ranges).
        HttpReply r =
            server.request("GET", c.target, "", {{"Accept-Encoding", "gzip, deflate, br"}, {"Range", "bytes=0-3"}});
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), c.type);
        EXPECT_EQ(r.header("Cache-Control"), c.cache);
        EXPECT_EQ(r.header("Content-Encoding"), std::nullopt);
        std::string expected;
        std::stringstream files(c.file);
        for (std::string f; std::getline(files, f, ',');) {
            expected += read_file(std::filesystem::path(COPPERQUILL_SOURCE_DIR) / f);
        }
        EXPECT_EQ(r.body, expected);
        EXPECT_NE(expected, "");
    }
    // The script: one module per file, served as it is, never from a stale cache.
    for (const char* module : {"main.js", "api.js", "editor/save.js"}) {
        SCOPED_TRACE(module);
        HttpReply js = server.request("GET", std::string("/js/") + module);
        EXPECT_EQ(js.status, 200);
        EXPECT_EQ(js.header("Content-Type"), "application/javascript; charset=utf-8");
        EXPECT_EQ(js.header("Cache-Control"), "no-cache");
        EXPECT_EQ(js.body, read_file(std::filesystem::path(COPPERQUILL_SOURCE_DIR) / "web/src" / module));
    }
    EXPECT_EQ(server.request("GET", "/js/no-such-module.js").status, 404);
    EXPECT_EQ(server.request("GET", "/app.js").status, 404);
}

TEST(Responses, JsonAnswersAndErrorBodies) {
    TestServer server(kTable);
    HttpReply ok = server.request("POST", "/api/customers", kCustomer);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"({"success":true})");
    EXPECT_EQ(ok.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(ok.header("Cache-Control"), "no-cache");
    EXPECT_EQ(json::parse(server.request("GET", "/api/customers").body)[0]["name"], "Ravi");

    HttpReply bad = server.request("GET", "/api/refuse");
    EXPECT_EQ(bad.status, 400);
    json j = json::parse(bad.body);  // valid JSON despite quotes, controls and a stray byte
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j["error"], "bad \"name\" \\ here\nnext\ttab \x01 and \xEF\xBF\xBD byte");
}

TEST(Responses, BodiesThatAreNotUtf8OrNotTheRecordAre400) {
    TestServer server(kTable);
    HttpReply latin1 = server.request("POST", "/api/customers", "{\"name\":\"Caf\xE9\"}");
    EXPECT_EQ(latin1.status, 400);
    EXPECT_EQ(latin1.body, R"({"error":"stream did not contain valid UTF-8"})");

    HttpReply missing = server.request("POST", "/api/customers", R"({"id":"c"})");
    EXPECT_EQ(missing.status, 400);
    EXPECT_NE(json::parse(missing.body)["error"].get<std::string>().find("missing field"), std::string::npos);

    HttpReply empty = server.request("POST", "/api/customers");  // no body at all
    EXPECT_EQ(empty.status, 400);
}

TEST(Responses, AFailingHandlerAnswers500AndTheServerGoesOn) {
    TestServer server(kTable);
    Connection c(server.port());
    HttpReply r = c.request("GET", "/api/fail");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, R"({"error":"Internal Server Error"})");
    for (const auto& [k, v] : r.headers) EXPECT_EQ(v.find("secret-internal-detail"), std::string::npos) << k;
    const std::string log = read_file(server.crash_log());
    EXPECT_NE(log.find("GET /api/fail"), std::string::npos) << log;
    EXPECT_NE(log.find("secret-internal-detail"), std::string::npos) << log;
    // The same connection and new ones go on working.
    EXPECT_EQ(c.request("GET", "/api/documents").status, 200);
    EXPECT_EQ(server.request("GET", "/api/updater/status").body, R"({"state":"idle"})");
}

TEST(Concurrency, ASlowRequestDoesNotHoldUpOthers) {
    static std::promise<void> release;
    static std::atomic<bool> entered{false};
    release = {};
    entered = false;
    static const Route table[] = {
        {"GET", "/slow", Match::exact,
         +[](const Request&) {
             entered = true;
             release.get_future().wait();
             return Response::success();
         },
         Changes::nothing},
        {"GET", "/fast", Match::exact, &echo<1>, Changes::nothing},
    };
    TestServer server(table);
    auto slow = std::async(std::launch::async, [&] { return server.request("GET", "/slow"); });
    while (!entered) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(server.request("GET", "/fast").status, 200);
    release.set_value();
    EXPECT_EQ(slow.get().status, 200);
}
