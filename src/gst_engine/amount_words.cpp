#include "gst_engine/amount_words.hpp"

#include <array>
#include <cmath>
#include <string_view>

namespace cq {
namespace {

constexpr std::array<std::string_view, 20> kUnits{
    "",    "One",    "Two",    "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
    "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen",
};
constexpr std::array<std::string_view, 10> kTens{
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety",
};

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

std::string words_below_hundred(unsigned n) {
    if (n < 20) return std::string(kUnits[n]);
    std::string out(kTens[n / 10]);
    if (n % 10 != 0) {
        out += ' ';
        out += kUnits[n % 10];
    }
    return out;
}

std::string rupee_words(std::uint64_t n) {
    std::string out;
    if (n > 9'999'999) {
        out += trim(rupee_words(n / 10'000'000));
        out += " Crore ";
    }
    n %= 10'000'000;
    if (n > 99'999) {
        out += words_below_hundred(static_cast<unsigned>(n / 100'000));
        out += " Lakh ";
    }
    n %= 100'000;
    if (n >= 1'000) {
        out += words_below_hundred(static_cast<unsigned>(n / 1'000));
        out += " Thousand ";
    }
    n %= 1'000;
    if (n >= 100) {
        out += kUnits[n / 100];
        out += " Hundred ";
    }
    if (n % 100 != 0) out += words_below_hundred(static_cast<unsigned>(n % 100));
    return out;
}

std::string amount_in_words(double amount) {
    if (!(amount > 0)) return "Rupees Zero Only";
    const double rounded = std::round(amount * 100);
    // 2^64: anything at or above it (an infinite amount) saturates.
    constexpr double kLimit = 18446744073709551616.0;
    const std::uint64_t paise_total = rounded >= kLimit ? UINT64_MAX : static_cast<std::uint64_t>(rounded);
    const std::uint64_t rupees = paise_total / 100;
    const std::uint64_t paise = paise_total - rupees * 100;

    std::string text = "Rupees ";
    text += paise_total >= 100 ? trim(rupee_words(rupees)) : std::string_view("Zero");
    if (paise != 0) {
        text += " and ";
        text += trim(words_below_hundred(static_cast<unsigned>(paise)));
        text += " Paise";
    }
    text += " Only";
    return text;
}

}  // namespace cq
