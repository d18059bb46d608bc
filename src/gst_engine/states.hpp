// The states and union territories with their GST state codes, as the page's
// state drop-downs offer them ("Maharashtra ( 27 )"), for text typed or
// imported elsewhere (a sheet's "State" column).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cq {

struct IndianState {
    std::string_view name;  // "Maharashtra"
    std::string_view code;  // "27"
};

// Every entry of the page's list, in its order.
std::span<const IndianState> indian_states();

// The list entry as the page stores it: "Maharashtra ( 27 )".
std::string state_entry(const IndianState& state);

// The state a text names: its name in any case and spacing ("maharashtra",
// "Tamil  Nadu"), its two-digit code ("27", "7" for 07), or a list entry
// ("Maharashtra ( 27 )"). nullopt for a blank text and for anything else.
std::optional<IndianState> find_state(std::string_view text);

}  // namespace cq
