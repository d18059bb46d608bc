// The background thread's decisions, one tick at a time with a made-up clock:
// gating by the account switches and the pending count, and the back-off after
// runs that had every push refused.
#include "api/sync_fixture.hpp"
#include "api/account_handlers.hpp"
#include "sync/sync_thread.hpp"

namespace cq::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SyncThreadTest : public SyncTest {
protected:
    bool tick_at(Clock::duration since_start) {
        return background_sync_tick(state->store, state->sync, t0 + since_start);
    }
    const Clock::time_point t0 = Clock::now();
};

TEST_F(SyncThreadTest, RunsOnlyWhenEnabledAndSomethingIsPending) {
    const struct {
        bool auto_sync, sync_enabled;
        int customers;
        bool runs;
    } cases[] = {
        {true, true, 1, true},
        {false, true, 1, false},
        {true, false, 1, false},
        {true, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.auto_sync << c.sync_enabled << c.customers);
        cloud.clear();
        change([&](AppData& d) {
            d.user_account.auto_sync = c.auto_sync;
            d.user_account.sync_enabled = c.sync_enabled;
            d.customers.clear();
            if (c.customers) d.customers.push_back(make_party("cust-1", "A"));
        });
        EXPECT_EQ(tick_at(0s), c.runs);
        EXPECT_EQ(cloud.requests().empty(), !c.runs);
        if (c.runs) {
            EXPECT_EQ(pending(), 0u);
        }
    }
}

TEST_F(SyncThreadTest, TriggerRunsEvenWithAutoSyncOff) {
    change([](AppData& d) {
        d.user_account.auto_sync = false;
        d.customers = {make_party("cust-1", "A")};
    });
    EXPECT_FALSE(tick_at(0s));
    handle_sync_trigger(*state, make_request("POST", "/api/sync/trigger"));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(SyncThreadTest, BacksOffWhileEveryPushIsRefused) {
    change([](AppData& d) { d.customers = {make_party("cust-1", "A")}; });
    cloud.script([](const CloudRequest& r) { return r.method == "POST" ? CloudAnswer{401, "{}"} : CloudAnswer{}; });

    EXPECT_TRUE(tick_at(0s));  // refused: next attempt in 60 s
    EXPECT_FALSE(tick_at(30s));
    EXPECT_TRUE(tick_at(60s));  // refused again: 120 s
    EXPECT_FALSE(tick_at(150s));
    EXPECT_TRUE(tick_at(180s));  // 240 s
    EXPECT_FALSE(tick_at(400s));

    // A change through the API ends the wait at once.
    change([](AppData& d) { d.customers[0].name = "A edited"; });
    EXPECT_TRUE(tick_at(410s));
    EXPECT_FALSE(tick_at(440s));  // refused again: waiting 60 s

    // A settings update ends it as well.
    handle_account_update(*state, make_request("POST", "/api/account/update", R"({"full_name":"Z"})"));
    cloud.script(nullptr);
    EXPECT_TRUE(tick_at(445s));
    EXPECT_EQ(pending(), 0u);
}

TEST_F(SyncThreadTest, AnAcceptedPushElsewhereEndsTheBackOff) {
    change([](AppData& d) { d.customers = {make_party("cust-1", "A"), make_party("cust-2", "B")}; });
    cloud.script([](const CloudRequest& r) { return r.method == "POST" ? CloudAnswer{503, "{}"} : CloudAnswer{}; });
    EXPECT_TRUE(tick_at(0s));
    EXPECT_FALSE(tick_at(30s));

    // A manual run gets one record through; the other is still refused.
    cloud.script([](const CloudRequest& r) {
        const bool refuse = r.method == "POST" && r.json()["data"]["id"] == "cust-2";
        return refuse ? CloudAnswer{503, "{}"} : CloudAnswer{};
    });
    handle_sync_trigger(*state, make_request("POST", "/api/sync/trigger"));
    EXPECT_EQ(pending(), 1u);
    EXPECT_TRUE(tick_at(31s));
}

TEST_F(SyncThreadTest, UnreachableCloudDoesNotBackOff) {
    change([](AppData& d) {
        d.user_account.cloud_api_url = "https://cloud.copperquill.invalid/api/data";
        d.user_account.auth_token_url = d.user_account.cloud_api_url;  // its token was issued there
        d.customers = {make_party("cust-1", "A")};
    });
    EXPECT_TRUE(tick_at(0s));
    EXPECT_TRUE(tick_at(30s));
}

}  // namespace
}  // namespace cq::test
