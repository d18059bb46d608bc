#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gst_engine/amount_words.hpp"

namespace cq {
namespace {

TEST(AmountInWords, Table) {
    struct Case {
        double amount;
        const char* text;
    };
    const Case cases[] = {
        {0, "Rupees Zero Only"},
        {-5, "Rupees Zero Only"},
        {std::nan(""), "Rupees Zero Only"},
        {1, "Rupees One Only"},
        {20, "Rupees Twenty Only"},
        {99, "Rupees Ninety Nine Only"},
        {101, "Rupees One Hundred One Only"},
        {100.5, "Rupees One Hundred and Fifty Paise Only"},
        {0.5, "Rupees Zero and Fifty Paise Only"},
        {0.004, "Rupees Zero Only"},
        {0.01, "Rupees Zero and One Paise Only"},
        {99.99, "Rupees Ninety Nine and Ninety Nine Paise Only"},
        {1000, "Rupees One Thousand Only"},
        {100000, "Rupees One Lakh Only"},
        {101000, "Rupees One Lakh One Thousand Only"},
        {1100000, "Rupees Eleven Lakh Only"},
        {1234567.89, "Rupees Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven and Eighty Nine Paise Only"},
        {1234568, "Rupees Twelve Lakh Thirty Four Thousand Five Hundred Sixty Eight Only"},
        {10000000, "Rupees One Crore Only"},
        {10000100, "Rupees One Crore One Hundred Only"},
        {1000000000, "Rupees One Hundred Crore Only"},
        {12345678901,
         "Rupees One Thousand Two Hundred Thirty Four Crore Fifty Six Lakh Seventy Eight Thousand "
         "Nine Hundred One Only"},
        {1000000000000000, "Rupees Ten Crore Crore Only"},
    };
    for (const Case& c : cases) EXPECT_EQ(amount_in_words(c.amount), c.text) << c.amount;
}

TEST(AmountInWords, AmountsBeyondTheCounterSaturate) {
    // 2^64 - 1 paise: 184467440737095516 rupees and 15 paise.
    const char* text =
        "Rupees One Thousand Eight Hundred Forty Four Crore Sixty Seven Lakh Forty Four Thousand "
        "Seventy Three Crore Seventy Lakh Ninety Five Thousand Five Hundred Sixteen and Fifteen "
        "Paise Only";
    EXPECT_EQ(amount_in_words(std::numeric_limits<double>::infinity()), text);
    EXPECT_EQ(amount_in_words(1e30), text);
}

TEST(AmountInWords, WordsBelowHundred) {
    struct Case {
        unsigned n;
        const char* text;
    };
    const Case cases[] = {{1, "One"},     {9, "Nine"},        {10, "Ten"},   {13, "Thirteen"},   {19, "Nineteen"},
                          {20, "Twenty"}, {21, "Twenty One"}, {40, "Forty"}, {99, "Ninety Nine"}};
    for (const Case& c : cases) EXPECT_EQ(words_below_hundred(c.n), c.text) << c.n;
}

// Whatever the digits, words are separated by exactly one space.
TEST(AmountInWords, SingleSpacesEverywhere) {
    auto check = [](double amount) {
        const std::string t = amount_in_words(amount);
        EXPECT_EQ(t.find("  "), std::string::npos) << amount << ": " << t;
        EXPECT_NE(t.front(), ' ');
        EXPECT_NE(t.back(), ' ');
    };
    for (double n = 1; n < 3e6; n = std::floor(n * 1.37) + 7) {
        check(n);
        check(n + 0.07);
    }
    for (double p = 1; p <= 1e17; p *= 10) check(p);
}

}  // namespace
}  // namespace cq
