// The GST rate list: the rates the drop-downs offer (GET /api/gst-rates) and
// the rates a return accepts are one list.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gst_engine/gst_rates.hpp"

namespace cq {
namespace {

TEST(GstRates, WhichRatesAreGstRates) {
    const std::pair<double, bool> cases[] = {
        {0, true},   {0.1, true}, {0.25, true}, {1, true},   {1.5, true},  {3, true},    {5, true},        {6, true},
        {7.5, true}, {12, true},  {18, true},   {28, true},  {40, true},   {0.2, false}, {2, false},       {2.5, false},
        {9, false},  {14, false}, {15, false},  {24, false}, {100, false}, {-5, false},  {18.0001, false},
    };
    for (const auto& [rate, ok] : cases) EXPECT_EQ(is_gst_rate(rate), ok) << rate;
}

// The slabs in force first, then the older rates, each in ascending order
// and each rate once: the drop-downs show them in this order.
TEST(GstRates, CurrentSlabsFirstThenOlderRates) {
    std::vector<double> current, older;
    for (const GstRate& r : gst_rates()) (r.current ? current : older).push_back(r.percent);
    EXPECT_EQ(current, (std::vector<double>{0, 0.25, 3, 5, 18, 40}));
    EXPECT_EQ(older, (std::vector<double>{0.1, 1, 1.5, 6, 7.5, 12, 28}));

    bool older_seen = false;
    for (const GstRate& r : gst_rates()) {
        EXPECT_FALSE(r.current && older_seen) << r.percent << " is listed after an older rate";
        older_seen = older_seen || !r.current;
    }
    std::set<double> distinct;
    for (const GstRate& r : gst_rates()) {
        EXPECT_TRUE(distinct.insert(r.percent).second) << r.percent << " is listed twice";
        EXPECT_TRUE(is_gst_rate(r.percent)) << r.percent;
    }
}

}  // namespace
}  // namespace cq
