// Exact decimal numbers for money arithmetic. A double is read as the
// shortest decimal text that reads back as that double (for an amount typed
// as "100.75" that is exactly 100.75, not the binary value just below it);
// sums, differences and products are then exact and only rounded() drops
// digits, so a half paisa is a half paisa, as on a calculator.
//
// Not-a-number and the infinities are carried as doubles: any operation with
// one of them is done in binary floating point and stays non-finite.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cq {

class Decimal {
public:
    Decimal() = default;  // zero

    static Decimal from_double(double x);
    // The double nearest to the value (halves to even); beyond the range of
    // double the result is an infinity, below it a zero.
    double to_double() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);

    // The value divided by 100 (a percentage of something), exactly.
    Decimal hundredth() const;
    // Rounded to the given number of decimal places (0 or more), halves away
    // from zero: 0.125 -> 0.13, -0.125 -> -0.13, 2.5 -> 3.
    Decimal rounded(int places) const;
    // Greater than zero; false for not-a-number.
    bool is_positive() const;

    // Plain decimal text such as "-12.345" (for test messages and logs).
    std::string text() const;

private:
    // Magnitude as decimal digits, least significant first, without leading
    // zeros (empty for zero); value = digits x 10^-scale_.
    std::vector<std::uint8_t> digits_;
    int scale_ = 0;
    bool negative_ = false;
    bool finite_ = true;
    double nonfinite_ = 0;  // the value when !finite_

    static Decimal nonfinite(double x);
    void normalize();
    void raise_scale(int scale);
};

}  // namespace cq
