#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gst_engine/decimal.hpp"

namespace cq {
namespace {

Decimal dec(double x) { return Decimal::from_double(x); }

// A double is read as the shortest decimal text that reads back as it.
TEST(Decimal, ReadsTheTypedDecimal) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {100.75, "100.75"},
        {1.005, "1.005"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1200, "1200"},
        {1e21, "1000000000000000000000"},
        {1.5e-5, "0.000015"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dec(c.value).text(), c.text) << c.text;
        EXPECT_EQ(dec(c.value).to_double(), c.value) << c.text;
    }
}

TEST(Decimal, ArithmeticIsExact) {
    struct Case {
        const char* name;
        Decimal result;
        const char* text;
    };
    const Case cases[] = {
        {"sum", dec(0.1) + dec(0.2), "0.3"},
        {"sum of opposite signs", dec(-5) + dec(94.99), "89.99"},
        {"difference below zero", dec(0.45) - dec(2.5), "-2.05"},
        {"difference to zero", dec(83.325) - dec(83.325), "0"},
        {"product", dec(2.5) * dec(33.33), "83.325"},
        {"product of signs", dec(-0.5) * dec(-3), "1.5"},
        {"product with zero", dec(-7) * dec(0), "0"},
        {"long product", dec(0.1234567890123456) * dec(1234.567890123456), "152.4157875323881726870921383936"},
        {"hundredth", dec(18).hundredth() * dec(100.75), "18.135"},
        {"hundredth of a whole number", dec(1200).hundredth(), "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.text(), c.text) << c.name;
}

TEST(Decimal, RoundsHalvesAwayFromZero) {
    struct Case {
        double value;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {18.135, 2, "18.14"}, {2.37475, 2, "2.37"}, {0.225, 2, "0.23"}, {-0.125, 2, "-0.13"}, {0.005, 2, "0.01"},
        {0.0049, 2, "0"},     {-0.004, 2, "0"},     {99.995, 2, "100"}, {2.5, 0, "3"},        {-2.5, 0, "-3"},
        {0.4999, 0, "0"},     {1162.26, 0, "1162"}, {999.5, 0, "1000"}, {7, 2, "7"},          {1e-300, 2, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dec(c.value).rounded(c.places).text(), c.text) << c.value << " to " << c.places;
}

TEST(Decimal, OutOfRangeAndNonFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((dec(1e300) * dec(1e300)).to_double(), inf);
    EXPECT_EQ((dec(-1e300) * dec(1e300)).to_double(), -inf);
    EXPECT_EQ((dec(1e-300) * dec(1e-300)).to_double(), 0);
    EXPECT_EQ((dec(1e300) + dec(0.5)).to_double(), 1e300);
    EXPECT_EQ(dec(5e-324).to_double(), 5e-324);

    EXPECT_EQ((dec(inf) + dec(1)).to_double(), inf);
    EXPECT_TRUE(std::isnan((dec(inf) * dec(0)).to_double()));
    EXPECT_TRUE(std::isnan((dec(nan) - dec(1)).rounded(2).to_double()));
    EXPECT_EQ(dec(-inf).rounded(2).to_double(), -inf);

    EXPECT_TRUE(dec(inf).is_positive());
    EXPECT_FALSE(dec(nan).is_positive());
    EXPECT_FALSE(dec(-inf).is_positive());
    EXPECT_FALSE(dec(0).is_positive());
    EXPECT_FALSE(dec(-0.01).is_positive());
    EXPECT_TRUE(dec(5e-324).is_positive());
}

}  // namespace
}  // namespace cq
