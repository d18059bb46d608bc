// Text compared with the letters A-Z folded to a-z (other bytes exactly), as
// names and numbers are matched.
#pragma once

#include <algorithm>
#include <string_view>

namespace cq {

inline bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace cq
