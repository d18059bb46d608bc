#include "gst_engine/states.hpp"

#include <array>
#include <algorithm>
#include <cctype>

namespace cq {

namespace {

constexpr std::array<IndianState, 38> kStates{{
    {"Andaman and Nicobar", "35"},
    {"Andhra Pradesh", "37"},
    {"Arunachal Pradesh", "12"},
    {"Assam", "18"},
    {"Bihar", "10"},
    {"Chandigarh", "04"},
    {"Chhattisgarh", "22"},
    {"Dadra and Nagar Haveli and Daman and Diu", "26"},
    {"Delhi", "07"},
    {"Goa", "30"},
    {"Gujarat", "24"},
    {"Haryana", "06"},
    {"Himachal Pradesh", "02"},
    {"Jammu and Kashmir", "01"},
    {"Jharkhand", "20"},
    {"Karnataka", "29"},
    {"Kerala", "32"},
    {"Ladakh", "38"},
    {"Lakshadweep", "31"},
    {"Madhya Pradesh", "23"},
    {"Maharashtra", "27"},
    {"Manipur", "14"},
    {"Meghalaya", "17"},
    {"Mizoram", "15"},
    {"Nagaland", "13"},
    {"Odisha", "21"},
    {"Other Territory", "97"},
    {"Other Countries", "96"},
    {"Puducherry", "34"},
    {"Punjab", "03"},
    {"Rajasthan", "08"},
    {"Sikkim", "11"},
    {"Tamil Nadu", "33"},
    {"Telangana", "36"},
    {"Tripura", "16"},
    {"Uttar Pradesh", "09"},
    {"Uttarakhand", "05"},
    {"West Bengal", "19"},
}};

// Letters lower-cased, every run of anything else one blank, none at the ends.
std::string folded(std::string_view text) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) out += static_cast<char>(std::tolower(u));
        else if (!out.empty() && out.back() != ' ') out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::span<const IndianState> indian_states() { return kStates; }

std::string state_entry(const IndianState& state) {
    return std::string(state.name) + " ( " + std::string(state.code) + " )";
}

std::optional<IndianState> find_state(std::string_view text) {
    const std::string f = folded(text);
    if (f.empty()) return std::nullopt;
    const bool digits = f.size() <= 2 && std::all_of(f.begin(), f.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::string code = digits ? (f.size() == 1 ? "0" + f : f) : std::string{};
    for (const IndianState& s : indian_states()) {
        if (digits ? s.code == code : (folded(s.name) == f || folded(state_entry(s)) == f)) return s;
    }
    return std::nullopt;
}

}  // namespace cq
