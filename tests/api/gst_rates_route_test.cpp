// GET /api/gst-rates: the GST rate list the page's rate drop-downs offer,
// answered from the list the returns check rates against.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/test_server.hpp"
#include "gst_engine/gst_rates.hpp"

namespace cq::test {
namespace {

using Json = nlohmann::json;

TEST(GstRatesRoute, AnswersTheRateListInItsOrder) {
    TestServer server;
    const HttpReply r = server.request("GET", "/api/gst-rates");
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
    const Json rates = Json::parse(r.body);
    ASSERT_TRUE(rates.is_array());

    Json expected = Json::array();
    for (const double rate : {0.0, 0.25, 3.0, 5.0, 18.0, 40.0}) expected.push_back({{"rate", rate}, {"current", true}});
    for (const double rate : {0.1, 1.0, 1.5, 6.0, 7.5, 12.0, 28.0})
        expected.push_back({{"rate", rate}, {"current", false}});
    EXPECT_EQ(rates, expected);

    // Every rate offered is one the returns accept.
    for (const Json& rate : rates) EXPECT_TRUE(is_gst_rate(rate["rate"].get<double>())) << rate.dump();

    EXPECT_EQ(server.request("POST", "/api/gst-rates").status, 404);
}

}  // namespace
}  // namespace cq::test
