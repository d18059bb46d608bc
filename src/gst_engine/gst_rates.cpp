#include "gst_engine/gst_rates.hpp"

#include <algorithm>

namespace cq {
namespace {

constexpr GstRate kRates[] = {
    {0, true},  {0.25, true}, {3, true},  {5, true},    {18, true},  {40, true},  {0.1, false},
    {1, false}, {1.5, false}, {6, false}, {7.5, false}, {12, false}, {28, false},
};

}  // namespace

std::span<const GstRate> gst_rates() { return kRates; }

bool is_gst_rate(double rate) {
    return std::any_of(std::begin(kRates), std::end(kRates), [&](const GstRate& r) { return r.percent == rate; });
}

}  // namespace cq
