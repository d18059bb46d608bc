// Sync runs against a fake cloud: what is pushed, in which order and form,
// what gets marked, and how refusals, edits during a run, overlapping runs
// and unreachable clouds are handled.
#include <future>
#include <thread>

#include "support/wine.hpp"
#include "api/sync_fixture.hpp"
#include "api/test_server.hpp"
#include "store/json_read.hpp"

namespace cq::test {
namespace {

using nlohmann::ordered_json;

// Calls the handler directly on the test's own thread, with no HTTP server between. The run is
// over when this returns, so marks and recorded requests can be checked straight away.
Response trigger(AppState& state) { return handle_sync_trigger(state, make_request("POST", "/api/sync/trigger")); }

Response status(AppState& state) { return handle_sync_status(state, make_request("GET", "/api/sync/status")); }

// Only POST is refused. The probe is a GET and gets the default, accepting answer, so the run
// counts as online and goes on to its pushes.
CloudAnswer refuse_pushes(const CloudRequest& r) {
    return r.method == "POST" ? CloudAnswer{401, R"({"error":"unauthorized"})"} : CloudAnswer{};
}

class SyncRunTest : public SyncTest {};

// Fills one store with every kind of record, runs once, then compares the reply, the order of
// requests, the exact bodies, the marks in memory and the marks in the saved file.
TEST_F(SyncRunTest, PushesEveryKindInOrderThenMarksAndSaves) {
    change([](AppData& d) {
        d.user_account.id = "usr_42";
        give_token(d.user_account, "tok-abc");
        Customer c = make_party("cust-1", "Asha Traders");
        c.email = "asha@example.in";
        c.phone = "98200";
        c.gstin = "27AAAPL1234C1ZE";
        c.pan = "AAAPL1234C";
        c.address = "Pune";
        c.state_name = "Maharashtra";
        c.state_code = "27";
        c.credit_days = 30;
        d.customers = {c, make_party("cust-2", "Bina")};
        d.suppliers = {make_party("sup-1", "Chetan Supplies")};
        Product p = make_product("prod-1", "Widget");
        p.sku = "W-1";
        p.hsn_sac = "8471";
        p.uom = "NOS";
        p.price = 250;
        p.purchase_price = 200;
        p.tax_rate = 18;
        p.description = "a widget";
        p.current_stock = 12.5;
        d.products = {p};
        d.documents = {make_document("doc-1", 3)};
        // Only the middle line has an id of its own, so the push has to make up ids on both sides
        // of it.
        d.documents[0].items[1].id = "item-given";
    });
    // Two customers, one supplier, one product and one document make 5. The three lines are not
    // counted by themselves.
    ASSERT_EQ(pending(), 5u);

    const ordered_json result = body_json(trigger(*state));

    // Comparing the dumped text checks the order of the keys as well as their values. The
    // timestamp cannot be known beforehand, so it is taken from the result and checked against the
    // account further down.
    EXPECT_EQ(result.dump(),
              ordered_json({{"success", true},
                            {"is_online", true},
                            {"synced_documents", 1},
                            {"synced_customers", 2},
                            {"synced_products", 1},
                            {"synced_suppliers", 1},
                            {"timestamp", result["timestamp"]},
                            {"message", "Successfully synced 5 records to cloud database for account usr_42"}})
                  .dump());

    std::vector<std::string> order;
    for (const auto& r : cloud.requests()) order.push_back(r.method + " " + r.table());
    // The leading "GET " is the probe, which names no table. An invoice goes before its lines, and
    // the three lines travel in a single push whose data is an array.
    EXPECT_EQ(order, (std::vector<std::string>{"GET ", "POST customers", "POST customers", "POST suppliers",
                                               "POST products", "POST invoices", "POST invoice_items"}));
    for (const auto& r : cloud.requests()) {
        EXPECT_EQ(r.path, "/api/data");
        EXPECT_EQ(r.header("Authorization"), "Bearer tok-abc");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
    }

    // The body is compared as text, so renaming or reordering a field fails here. The record's
    // state_name goes out as "state".
    EXPECT_EQ(cloud.pushes("customers")[0].body,
              R"({"action":"insert","table":"customers","data":{"id":"cust-1","user_id":"usr_42",)"
              R"("name":"Asha Traders","email":"asha@example.in","phone":"98200",)"
              R"("gstin":"27AAAPL1234C1ZE","pan":"AAAPL1234C","address":"Pune",)"
              R"("state":"Maharashtra","state_code":"27","credit_days":30}})");
    // Several fields are sent under two names: hsn_sac also as hsn_code, uom also as unit,
    // tax_rate also as gst_rate, and price as both unit_price and selling_price. The threshold of
    // 5.0 and the type "goods" come from the record defaults, as the test sets neither.
    EXPECT_EQ(cloud.pushes("products")[0].body,
              R"({"action":"insert","table":"products","data":{"id":"prod-1","name":"Widget",)"
              R"("sku":"W-1","description":"a widget","purchase_price":200.0,)"
              R"("current_stock":12.5,"low_stock_threshold":5.0,"item_type":"goods",)"
              R"("tax_rate":18.0,"user_id":"usr_42","hsn_code":"8471","hsn_sac":"8471",)"
              R"("unit":"NOS","uom":"NOS","unit_price":250.0,"selling_price":250.0,"gst_rate":18.0}})");

    const ordered_json lines = cloud.pushes("invoice_items")[0].json()["data"];
    ASSERT_EQ(lines.size(), 3u);
    // A made-up id is the document id plus the line's position counted from 1. The position counts
    // lines that have their own id too, so the third line is item_3 and not item_2.
    EXPECT_EQ(lines[0]["id"], "doc-1_item_1");
    EXPECT_EQ(lines[1]["id"], "item-given");
    EXPECT_EQ(lines[2]["id"], "doc-1_item_3");
    EXPECT_EQ(lines[2]["invoice_id"], "doc-1");

    EXPECT_EQ(pending(), 0u);
    EXPECT_EQ(account().last_synced_at, result["timestamp"].get<std::string>());
    // The trigger saved the marks.
    const AppData saved = read_json<AppData>(state->store.file_text(), test_unprotect);
    // Reads the file's text back through the reader instead of looking at the store in memory, so
    // marks that were set but not written would show as pending here.
    EXPECT_EQ(pending_count(saved), 0u);
    EXPECT_EQ(saved.user_account.last_synced_at, result["timestamp"].get<std::string>());
}

// Runs the same steps for four states of the token. Records may leave only when there is a token
// and its recorded address equals the account's present one.
TEST_F(SyncRunTest, NothingIsSentWithoutATokenIssuedByTheAddress) {
    struct Case {
        const char* name;
        std::function<void(UserAccount&)> set;
        bool sends;
    };
    // The cases share one store and run in order. "no token" clears just the token and keeps the
    // matching address left by the case before it, so the missing token alone decides that case.
    const Case cases[] = {
        {"token of this address", [](UserAccount& a) { give_token(a, "tok-here"); }, true},
        {"no token", [](UserAccount& a) { a.auth_token.clear(); }, false},
        {"token of another address (a restored or edited file)",
         [](UserAccount& a) {
             a.auth_token = "tok-elsewhere";
             a.auth_token_url = "https://other-cloud.example/api/data";
         },
         false},
        {"token from a store that never recorded its address",
         [](UserAccount& a) {
             a.auth_token = "tok-old";
             a.auth_token_url.clear();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the case before, so the counts and header checks below cover
        // this case alone.
        cloud.clear();
        change([&](AppData& d) {
            c.set(d.user_account);
            // Being logged in is set in every case, which shows that this flag does not stand in
            // for a matching token.
            d.user_account.is_logged_in = true;
            // Replaces the customer that an earlier case may have marked as synced, so each case
            // starts with exactly one pending record.
            d.customers = {make_party("cust-1", "A")};
        });
        const ordered_json result = body_json(trigger(*state));
        EXPECT_EQ(result["success"], c.sends);
        EXPECT_EQ(pending(), c.sends ? 0u : 1u);
        EXPECT_EQ(cloud.pushes("customers").size(), c.sends ? 1u : 0u);
        // Covers the probe as well as the pushes: a token that does not belong to the address must
        // not go out on either.
        for (const auto& r : cloud.requests()) EXPECT_EQ(r.header("Authorization"), c.sends ? "Bearer tok-here" : "");
        if (!c.sends) {
            EXPECT_EQ(result["message"], kNoTokenMessage) << "the page tells why";
        }

        // The status tells the page whether records can go; the background
        // thread's probe carries only a token of this address.
        probe_online(state->store, state->sync);
        EXPECT_EQ(body_json(status(*state))["has_token"], c.sends);
        for (const auto& r : cloud.requests())
            if (r.method == "GET") {
                // Asks whether the header is there at all, since header() alone would not tell an
                // absent header from an empty one.
                EXPECT_EQ(r.has_header("Authorization"), c.sends);
            }
    }
}

// The first run has its pushes answered with 401, the second has them accepted. What was refused
// must be neither marked nor lost.
TEST_F(SyncRunTest, RefusedPushesStayPendingAndAreSentAgain) {
    change([](AppData& d) {
        d.customers = {make_party("cust-1", "A")};
        d.documents = {make_document("doc-1", 2)};
    });
    cloud.script(refuse_pushes);

    const ordered_json result = body_json(trigger(*state));
    // Success here means that the cloud was reached with a usable token. The counts show that
    // nothing was accepted, and the time of the run is stamped all the same.
    EXPECT_TRUE(result["success"]);
    EXPECT_EQ(result["synced_customers"], 0);
    EXPECT_EQ(result["synced_documents"], 0);
    EXPECT_EQ(result["message"], "Cloud database connection established; local records remain secured.");
    EXPECT_TRUE(cloud.pushes("invoice_items").empty()) << "a refused document sends no lines";
    EXPECT_EQ(pending(), 2u);
    EXPECT_TRUE(account().last_synced_at.has_value());

    cloud.clear();
    // Back to the default answer, which accepts. The list of requests was emptied just before, so
    // the single push of lines expected below belongs to the second run.
    cloud.script(nullptr);
    const ordered_json again = body_json(trigger(*state));
    EXPECT_EQ(again["synced_customers"], 1);
    EXPECT_EQ(again["synced_documents"], 1);
    EXPECT_EQ(cloud.pushes("invoice_items").size(), 1u);
    EXPECT_EQ(pending(), 0u);
}

// Accepts the invoice itself and refuses only its lines, which leaves a document half sent.
CloudAnswer refuse_lines(const CloudRequest& r) {
    return r.table() == "invoice_items" ? CloudAnswer{500, "{}"} : CloudAnswer{};
}
using CloudScriptOf = FakeCloud::Script;

TEST_F(SyncRunTest, ADocumentWhoseLinesAreRefusedStaysPendingAndGoesAgainAsAnUpdate) {
    // doc-0 has no lines, so its invoice push alone completes it and no push of lines is made for
    // it. That is why one push of lines is expected for two documents.
    change([](AppData& d) { d.documents = {make_document("doc-1", 2), make_document("doc-0", 0)}; });
    cloud.script(refuse_lines);
    const ordered_json result = body_json(trigger(*state));
    EXPECT_EQ(result["synced_documents"], 1) << "only the document without lines is complete";
    EXPECT_EQ(cloud.pushes("invoice_items").size(), 1u);
    look([](const AppData& d) {
        EXPECT_FALSE(d.documents[0].synced);
        EXPECT_TRUE(d.documents[1].synced);
        return 0;
    });

    const auto action = [](const CloudRequest& r) { return r.json()["action"].get<std::string>(); };
    for (const auto& r : cloud.pushes("invoices")) EXPECT_EQ(action(r), "insert");

    // The cloud holds doc-1 now: every later send of it is an update, the
    // retry of its lines as well as a later edit.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        cloud.clear();
        cloud.script(round == 0 ? CloudScriptOf(refuse_lines) : nullptr);
        trigger(*state);
        ASSERT_EQ(cloud.pushes("invoices").size(), 1u);
        EXPECT_EQ(cloud.pushes("invoices")[0].json()["data"]["id"], "doc-1");
        EXPECT_EQ(action(cloud.pushes("invoices")[0]), "update");
        EXPECT_EQ(action(cloud.pushes("invoice_items")[0]), "update");
        // No edit after the last round: doc-1 stays marked, so the run that follows the loop
        // pushes nothing but doc-2.
        if (round == 2) continue;
        if (round == 1) {
            EXPECT_EQ(pending(), 0u);
        }
        change([](AppData& d) {  // an edit makes it pending again
            d.documents[0].notes = "edited";
            // The test clears the mark by hand, because change() writes the record just as the
            // lambda leaves it.
            d.documents[0].synced = false;
        });
    }
    // A new document is still added once.
    cloud.clear();
    change([](AppData& d) { d.documents.push_back(make_document("doc-2", 1)); });
    trigger(*state);
    ASSERT_EQ(cloud.pushes("invoices").size(), 1u);
    EXPECT_EQ(action(cloud.pushes("invoices")[0]), "insert");
}

// Status calls must report a stored result and leave the request to the background thread. The
// fake cloud's list of requests is the proof: empty after three calls, one entry after the probe,
// and still one after another status call.
TEST_F(SyncRunTest, StatusShowsTheLastProbeAndNeverProbesItself) {
    if (test::under_wine()) GTEST_SKIP() << test::kWineTimeouts;
    change([](AppData& d) { give_token(d.user_account, "tok-secret"); });
    state->sync.settings.probe_timeout_ms = 50;  // no background thread here to answer the request
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(body_json(status(*state))["is_online"]);
    EXPECT_TRUE(cloud.requests().empty()) << "no request, and so no token, leaves on a status call";
    {
        // probe_wanted is shared with the background thread, so it is read under the sync mutex.
        // The block ends the lock before probe_online gets the same sync state.
        std::lock_guard lock(state->sync.mutex);
        EXPECT_TRUE(state->sync.probe_wanted) << "the background thread is asked for a probe";
    }

    probe_online(state->store, state->sync);  // what the background thread does
    ASSERT_EQ(cloud.requests().size(), 1u);
    EXPECT_EQ(cloud.requests()[0].header("Authorization"), "Bearer tok-secret");
    EXPECT_TRUE(body_json(status(*state))["is_online"]);
    EXPECT_EQ(cloud.requests().size(), 1u);
}

// Goes through a real server, because the other tests call the handlers directly and would not
// meet the check of the Sec-Fetch-Site header.
TEST(SyncStatusOverHttp, APageOfAnotherSiteCannotMakeTheProgramCallTheCloud) {
    // Declared before the server, so it is still there while the server shuts down.
    FakeCloud cloud;
    TestServer server;
    server.state().store.write([&](AppData& d) {
        d.user_account.cloud_api_url = cloud.data_url();
        d.user_account.auth_token = "tok-secret";
    });
    // What an <img src="http://127.0.0.1:PORT/api/sync/status"> on another site sends.
    const HttpReply foreign = server.request("GET", "/api/sync/status", "", {{"Sec-Fetch-Site", "cross-site"}});
    EXPECT_EQ(foreign.status, 403);
    // The same request from the program's own page passes, which shows that the 403 comes from the
    // header value and not from the path.
    EXPECT_EQ(server.request("GET", "/api/sync/status", "", {{"Sec-Fetch-Site", "same-origin"}}).status, 200);
    EXPECT_TRUE(cloud.requests().empty());
}

// The script accepts one customer and refuses another and a product, so marks and counts have to
// follow the answer given for each record.
TEST_F(SyncRunTest, OnlyAcceptedRecordsAreMarked) {
    change([](AppData& d) {
        d.customers = {make_party("cust-ok", "A"), make_party("cust-no", "B")};
        d.products = {make_product("prod-no", "P")};
    });
    cloud.script([](const CloudRequest& r) {
        // The method is tested first, so the probe never gets as far as the JSON lookup and is
        // accepted.
        const bool refuse = r.method == "POST" && r.json()["data"]["id"] != "cust-ok";
        return refuse ? CloudAnswer{500, "{}"} : CloudAnswer{};
    });
    const ordered_json result = body_json(trigger(*state));
    EXPECT_EQ(result["synced_customers"], 1);
    EXPECT_EQ(result["synced_products"], 0);
    EXPECT_EQ(result["message"], "Successfully synced 1 records to cloud database for account usr_local");
    look([](const AppData& d) {
        EXPECT_TRUE(d.customers[0].synced);
        EXPECT_FALSE(d.customers[1].synced);
        EXPECT_FALSE(d.products[0].synced);
        return 0;
    });
}

// The edit changes the name without touching the synced flag. The run must therefore notice by
// itself that the stored record no longer matches what it sent, and leave it unmarked.
TEST_F(SyncRunTest, RecordEditedDuringThePushStaysPending) {
    change([](AppData& d) { d.customers = {make_party("cust-1", "Old name"), make_party("cust-2", "Untouched")}; });
    // While the cloud handles the first push, the user saves a new name. The
    // store lock must be free during the push, or this edit could not finish.
    std::future<void> edit;
    cloud.script([&](const CloudRequest& r) {
        if (r.method == "POST" && r.json()["data"]["id"] == "cust-1") {
            edit =
                std::async(std::launch::async, [&] { change([](AppData& d) { d.customers[0].name = "New name"; }); });
            EXPECT_EQ(edit.wait_for(std::chrono::seconds(5)), std::future_status::ready)
                << "the store lock was held during a push";
        }
        return CloudAnswer{};
    });
    const ordered_json result = body_json(trigger(*state));
    // Counts what the cloud accepted, not what was marked: both pushes went through, yet only
    // cust-2 ends up synced.
    EXPECT_EQ(result["synced_customers"], 2);
    look([](const AppData& d) {
        EXPECT_EQ(d.customers[0].name, "New name");
        EXPECT_FALSE(d.customers[0].synced) << "the newer content was never sent";
        EXPECT_TRUE(d.customers[1].synced);
        return 0;
    });

    cloud.clear();
    cloud.script(nullptr);
    trigger(*state);
    // One push is expected, since cust-2 was marked by the first run and only the edited record is
    // left.
    ASSERT_EQ(cloud.pushes("customers").size(), 1u);
    EXPECT_EQ(cloud.pushes("customers")[0].json()["data"]["name"], "New name");
    EXPECT_EQ(pending(), 0u);
}

// The store changes while the first push is being answered, between the run's copy and its
// marking. A mark must reach the record that was sent, although the lists no longer have the same
// contents.
TEST_F(SyncRunTest, RecordAddedOrDeletedDuringTheRun) {
    change([](AppData& d) { d.customers = {make_party("cust-1", "A"), make_party("cust-2", "B")}; });
    cloud.script([&](const CloudRequest& r) {
        if (r.method == "POST" && r.json()["data"]["id"] == "cust-1") {
            // Waiting here makes the change complete before the cloud answers, so it falls within
            // the run every time. The write comes from another thread while the run waits for its
            // answer.
            std::async(std::launch::async, [&] {
                change([](AppData& d) {
                    d.customers.erase(d.customers.begin() + 1);  // cust-2 deleted
                    d.products = {make_product("prod-new", "N")};
                });
            }).wait();
        }
        return CloudAnswer{};
    });
    trigger(*state);
    look([](const AppData& d) {
        // cust-2 must not come back through the marking step, even though it was in the copy taken
        // at the start.
        EXPECT_EQ(d.customers.size(), 1u);
        EXPECT_TRUE(d.customers[0].synced);
        EXPECT_FALSE(d.products[0].synced) << "created after the copy";
        return 0;
    });
}

// Holds the first push open, starts a second run, checks that it waits, then lets go. Without the
// serialising both runs could copy the same two pending customers and send them twice.
TEST_F(SyncRunTest, OverlappingRunsAreSerialised) {
    change([](AppData& d) { d.customers = {make_party("cust-1", "A"), make_party("cust-2", "B")}; });
    std::promise<void> first_push_seen;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    cloud.script([&](const CloudRequest& r) {
        // exchange returns true for the first POST only. Later ones pass straight through, and
        // set_value is not called a second time, which would throw.
        if (r.method == "POST" && first.exchange(false)) {
            first_push_seen.set_value();
            released.wait();
        }
        return CloudAnswer{};
    });

    auto run_a = std::async(std::launch::async, [&] { return body_json(trigger(*state)); });
    // Waits until run A is surely inside a push, so the is_syncing check and the start of run B do
    // not depend on timing.
    first_push_seen.get_future().wait();
    EXPECT_TRUE(body_json(status(*state))["is_syncing"]);
    auto run_b = std::async(std::launch::async, [&] { return body_json(trigger(*state)); });
    // A timeout is the wanted outcome: run B has not finished after 300 ms because run A is still
    // held.
    EXPECT_EQ(run_b.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the second run must wait for the first";
    // Must come before the get() calls, which would otherwise wait for ever. Keep the checks above
    // as EXPECT: an ASSERT that returned early would destroy run_a, whose destructor waits for a
    // run that nothing releases any more.
    release.set_value();

    const ordered_json a = run_a.get();
    const ordered_json b = run_b.get();
    EXPECT_EQ(a["synced_customers"], 2);
    // Run B looks for pending records after run A has marked both customers, so it finds none and
    // reports that everything is up to date.
    EXPECT_EQ(b["synced_customers"], 0);
    EXPECT_EQ(b["message"], "All local data is already up-to-date with cloud database.");
    EXPECT_EQ(cloud.pushes("customers").size(), 2u) << "no record sent twice";
    EXPECT_FALSE(body_json(status(*state))["is_syncing"]);
}

// An empty run still needs the probe to know that it is online, so exactly one request is made and
// last_synced_at moves on.
TEST_F(SyncRunTest, NothingPendingStillStampsTheRun) {
    const ordered_json result = body_json(trigger(*state));
    EXPECT_TRUE(result["success"]);
    EXPECT_EQ(result["message"], "All local data is already up-to-date with cloud database.");
    EXPECT_EQ(account().last_synced_at, result["timestamp"].get<std::string>());
    EXPECT_EQ(cloud.requests().size(), 1u) << "only the probe";
}

TEST_F(SyncRunTest, UnreachableCloudChangesNothing) {
    change([](AppData& d) {
        // Names under .invalid are reserved and never resolve, so the test needs no network. The
        // address changes without give_token, so the token no longer belongs to it, yet the
        // expected message is the offline one.
        d.user_account.cloud_api_url = "https://cloud.copperquill.invalid/api/data";
        d.customers = {make_party("cust-1", "A")};
    });
    const ordered_json result = body_json(trigger(*state));
    EXPECT_FALSE(result["success"]);
    EXPECT_FALSE(result["is_online"]);
    EXPECT_EQ(result["synced_customers"], 0);
    EXPECT_EQ(result["message"],
              "Working offline. Changes are saved locally on this PC and will sync automatically "
              "when connected to internet.");
    EXPECT_EQ(pending(), 1u);
    // Unlike a run whose pushes are refused, a run that cannot reach the cloud leaves no time
    // stamp.
    EXPECT_FALSE(account().last_synced_at.has_value());

    const ordered_json st = body_json(status(*state));
    EXPECT_FALSE(st["is_online"]);
    EXPECT_EQ(st["message"], "Working Offline. Invoices and data are saved locally on this PC.");
}

// With no address of its own the account is probed at settings.probe_url, which SetUp points at
// the fake cloud's /probe.
TEST_F(SyncRunTest, BlankCloudAddressProbesThePublicAddressWithoutTheToken) {
    change([](AppData& d) {
        // Two spaces, not an empty string, so blank has to mean blank after trimming. give_token
        // then records the same two spaces, so token and address match, and the probe must still
        // leave the token out.
        d.user_account.cloud_api_url = "  ";
        give_token(d.user_account, "tok-secret");
        d.customers = {make_party("cust-1", "A")};
    });
    const ordered_json result = body_json(trigger(*state));
    EXPECT_TRUE(result["is_online"]);
    EXPECT_EQ(result["synced_customers"], 0) << "a push to a blank address cannot be accepted";
    EXPECT_EQ(pending(), 1u);
    const auto requests = cloud.requests();
    // The probe is the only request: the push has no address to go to, and the customer stays
    // pending.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/probe");
    EXPECT_FALSE(requests[0].has_header("Authorization"));
}

TEST_F(SyncRunTest, StatusReportsAccountAndProbe) {
    change([](AppData& d) {
        d.user_account.id = "usr_x";
        d.user_account.email = "x@example.in";
        d.user_account.full_name = "X";
        give_token(d.user_account, "tok-hidden");
        d.customers = {make_party("cust-1", "A")};
        d.suppliers = {make_party("sup-1", "S")};
    });
    // Any answer proves that the cloud can be reached, so even a 404 makes is_online true.
    cloud.script([](const CloudRequest&) { return CloudAnswer{404, "{}"}; });  // still an answer
    probe_online(state->store, state->sync);

    const Response res = status(*state);
    // The page learns from has_token that a token is stored, but the token's text must not appear
    // anywhere in the reply.
    EXPECT_EQ(res.body.find("tok-hidden"), std::string::npos);
    const ordered_json st = body_json(res);
    // is_logged_in is false while has_token is true, so the two are reported independently. No run
    // has taken place, which is why last_synced_at and last_result are null.
    EXPECT_EQ(st.dump(), ordered_json({{"is_online", true},
                                       {"user_id", "usr_x"},
                                       {"user_email", "x@example.in"},
                                       {"user_name", "X"},
                                       {"cloud_url", cloud.data_url()},
                                       {"sync_enabled", true},
                                       {"auto_sync", true},
                                       {"is_logged_in", false},
                                       {"pending_count", 2},
                                       {"last_synced_at", nullptr},
                                       {"message", "Online. 2 unsynced record(s) ready to sync to cloud."},
                                       {"is_syncing", false},
                                       {"has_token", true},
                                       {"last_result", nullptr}})
                             .dump());

    change([](AppData& d) {
        d.customers.clear();
        d.suppliers.clear();
    });
    // No new probe is made: the online state is the stored one, and only the pending count has
    // changed the message.
    EXPECT_EQ(body_json(status(*state))["message"], "Online. All records are synced with cloud database.");
}

// Once the store is marked as poisoned, the trigger reports the lock error and makes no request,
// not even the probe. Status still answers, with fixed values in place of the account's.
TEST_F(SyncRunTest, PoisonedStore) {
    state->store.mark_poisoned();
    const ordered_json result = body_json(trigger(*state));
    EXPECT_FALSE(result["success"]);
    EXPECT_FALSE(result["is_online"]);
    EXPECT_EQ(result["message"], "Storage lock error");
    EXPECT_TRUE(cloud.requests().empty());

    const ordered_json st = body_json(status(*state));
    EXPECT_EQ(st["user_id"], "usr_local");
    EXPECT_EQ(st["user_email"], kOfflineEmail);
    EXPECT_EQ(st["user_name"], "Local Account");
    EXPECT_EQ(st["cloud_url"], kDefaultCloudDataUrl);
    EXPECT_EQ(st["pending_count"], 0);
    EXPECT_EQ(st["is_logged_in"], false);
    EXPECT_TRUE(st["last_synced_at"].is_null());
}

// The cloud answers too late rather than with an error. The record must stay pending, and the run
// must give up by itself instead of waiting for the answer.
TEST_F(SyncRunTest, PushTimeOutCountsAsRefusal) {
    if (test::under_wine()) GTEST_SKIP() << test::kWineTimeouts;
    state->sync.settings.push_timeout_ms = 200;
    change([](AppData& d) { d.customers = {make_party("cust-1", "A")}; });
    cloud.script([](const CloudRequest& r) {
        // Only the push is delayed, so the probe succeeds and the run gets as far as sending.
        if (r.method == "POST") std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return CloudAnswer{};
    });
    const auto start = std::chrono::steady_clock::now();
    const ordered_json result = body_json(trigger(*state));
    // The limit lies between the 200 ms push time-out and the 1500 ms delay. A run that waited for
    // the answer would take at least 1500 ms and fail here, while a slow machine still has about a
    // second to spare.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_TRUE(result["success"]);
    EXPECT_EQ(result["synced_customers"], 0);
    EXPECT_EQ(pending(), 1u);
}

}  // namespace
}  // namespace cq::test
