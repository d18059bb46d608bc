// The GST rate list: every rate (percent) a line may bear, as the rate
// drop-downs offer them and as the returns accept them.
#pragma once

#include <span>

namespace cq {

struct GstRate {
    double percent;
    // One of the slabs in force since 22 September 2025 (with 0.25 % and 3 %
    // for stones and metals); the others remain for older documents.
    bool current;
};

// The current slabs in ascending order, then the older rates in ascending order.
std::span<const GstRate> gst_rates();

// Whether the rate is one of the list.
bool is_gst_rate(double rate);

}  // namespace cq
