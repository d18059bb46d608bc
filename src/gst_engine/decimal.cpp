#include "gst_engine/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace cq {
namespace {

using Digits = std::vector<std::uint8_t>;

// Magnitudes without leading zeros: the longer is larger, else the first
// differing digit from the top decides.
int compare_magnitudes(const Digits& a, const Digits& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

Digits add_magnitudes(const Digits& a, const Digits& b) {
    Digits sum;
    sum.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        const int d = (i < a.size() ? a[i] : 0) + (i < b.size() ? b[i] : 0) + carry;
        sum.push_back(static_cast<std::uint8_t>(d % 10));
        carry = d / 10;
    }
    return sum;
}

// a - b for a >= b.
Digits subtract_magnitudes(const Digits& a, const Digits& b) {
    Digits diff;
    diff.reserve(a.size());
    int borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = a[i] - (i < b.size() ? b[i] : 0) - borrow;
        borrow = d < 0;
        diff.push_back(static_cast<std::uint8_t>(d + 10 * borrow));
    }
    return diff;
}

}  // namespace

Decimal Decimal::nonfinite(double x) {
    if (std::isfinite(x)) return from_double(x);
    Decimal d;
    d.finite_ = false;
    d.nonfinite_ = x;
    return d;
}

void Decimal::normalize() {
    while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
    std::size_t zeros = 0;
    while (zeros < digits_.size() && static_cast<int>(zeros) < scale_ && digits_[zeros] == 0) ++zeros;
    digits_.erase(digits_.begin(), digits_.begin() + static_cast<std::ptrdiff_t>(zeros));
    scale_ -= static_cast<int>(zeros);
    if (digits_.empty()) {
        scale_ = 0;
        negative_ = false;
    }
}

void Decimal::raise_scale(int scale) {
    if (scale <= scale_) return;
    if (!digits_.empty()) digits_.insert(digits_.begin(), static_cast<std::size_t>(scale - scale_), 0);
    scale_ = scale;
}

Decimal Decimal::from_double(double x) {
    if (!std::isfinite(x)) return nonfinite(x);
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, x);  // shortest text that reads back as x
    const std::string_view text(buf, static_cast<std::size_t>(written.ptr - buf));

    Decimal d;
    std::size_t i = 0;
    if (text[i] == '-') {
        d.negative_ = true;
        ++i;
    }
    int fraction_digits = 0;
    bool after_point = false;
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            after_point = true;
            continue;
        }
        d.digits_.push_back(static_cast<std::uint8_t>(text[i] - '0'));
        fraction_digits += after_point;
    }
    int exponent = 0;
    if (i < text.size()) {
        std::size_t from = i + 1;
        if (text[from] == '+') ++from;
        std::from_chars(text.data() + from, text.data() + text.size(), exponent);
    }
    std::reverse(d.digits_.begin(), d.digits_.end());
    d.scale_ = fraction_digits - exponent;
    if (d.scale_ < 0) {  // "1e+300": the exponent becomes trailing zeros
        d.digits_.insert(d.digits_.begin(), static_cast<std::size_t>(-d.scale_), 0);
        d.scale_ = 0;
    }
    d.normalize();
    return d;
}

double Decimal::to_double() const {
    if (!finite_) return nonfinite_;
    if (digits_.empty()) return 0;
    std::string text;
    text.reserve(digits_.size() + 16);
    for (std::size_t i = digits_.size(); i-- > 0;) text.push_back(static_cast<char>('0' + digits_[i]));
    text += "e-" + std::to_string(scale_);
    double value = 0;
    const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::result_out_of_range) {
        const bool too_large = static_cast<long long>(digits_.size()) > scale_;
        value = too_large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative_ ? -value : value;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (!a.finite_ || !b.finite_) return Decimal::nonfinite(a.to_double() + b.to_double());
    Decimal x = a, y = b;
    const int scale = std::max(x.scale_, y.scale_);
    x.raise_scale(scale);
    y.raise_scale(scale);
    Decimal sum;
    sum.scale_ = scale;
    if (x.negative_ == y.negative_) {
        sum.digits_ = add_magnitudes(x.digits_, y.digits_);
        sum.negative_ = x.negative_;
    } else {
        const int order = compare_magnitudes(x.digits_, y.digits_);
        if (order == 0) return Decimal{};
        const Decimal& larger = order > 0 ? x : y;
        const Decimal& smaller = order > 0 ? y : x;
        sum.digits_ = subtract_magnitudes(larger.digits_, smaller.digits_);
        sum.negative_ = larger.negative_;
    }
    sum.normalize();
    return sum;
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    if (!a.finite_ || !b.finite_) return Decimal::nonfinite(a.to_double() - b.to_double());
    Decimal negated = b;
    if (!negated.digits_.empty()) negated.negative_ = !negated.negative_;
    return a + negated;
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    if (!a.finite_ || !b.finite_) return Decimal::nonfinite(a.to_double() * b.to_double());
    if (a.digits_.empty() || b.digits_.empty()) return Decimal{};
    std::vector<std::uint32_t> columns(a.digits_.size() + b.digits_.size(), 0);
    for (std::size_t i = 0; i < a.digits_.size(); ++i)
        for (std::size_t j = 0; j < b.digits_.size(); ++j) columns[i + j] += a.digits_[i] * b.digits_[j];
    Decimal product;
    product.digits_.reserve(columns.size() + 1);
    std::uint64_t carry = 0;
    for (std::uint32_t column : columns) {
        carry += column;
        product.digits_.push_back(static_cast<std::uint8_t>(carry % 10));
        carry /= 10;
    }
    for (; carry; carry /= 10) product.digits_.push_back(static_cast<std::uint8_t>(carry % 10));
    product.scale_ = a.scale_ + b.scale_;
    product.negative_ = a.negative_ != b.negative_;
    product.normalize();
    return product;
}

Decimal Decimal::hundredth() const {
    if (!finite_) return nonfinite(nonfinite_ / 100);
    Decimal d = *this;
    if (d.digits_.empty()) return d;
    d.scale_ += 2;
    d.normalize();
    return d;
}

Decimal Decimal::rounded(int places) const {
    if (!finite_ || scale_ <= places) return *this;
    const std::size_t dropped = static_cast<std::size_t>(scale_ - places);
    // Halves away from zero: the first dropped digit alone decides.
    const bool up = dropped <= digits_.size() && digits_[dropped - 1] >= 5;
    Decimal r;
    r.negative_ = negative_;
    r.scale_ = places;
    if (dropped < digits_.size())
        r.digits_.assign(digits_.begin() + static_cast<std::ptrdiff_t>(dropped), digits_.end());
    if (up) {
        std::size_t i = 0;
        for (; i < r.digits_.size() && r.digits_[i] == 9; ++i) r.digits_[i] = 0;
        if (i == r.digits_.size()) r.digits_.push_back(1);
        else ++r.digits_[i];
    }
    r.normalize();
    return r;
}

bool Decimal::is_positive() const { return finite_ ? !negative_ && !digits_.empty() : nonfinite_ > 0; }

std::string Decimal::text() const {
    if (!finite_) return std::to_string(nonfinite_);
    std::string s = negative_ ? "-" : "";
    const int size = static_cast<int>(digits_.size());
    const int whole = size - scale_;
    if (whole <= 0) s += '0';
    for (int i = size - 1; i >= scale_; --i) s.push_back(static_cast<char>('0' + digits_[static_cast<std::size_t>(i)]));
    if (scale_ > 0) {
        s += '.';
        for (int i = scale_ - 1; i >= 0; --i)
            s.push_back(static_cast<char>('0' + (i < size ? digits_[static_cast<std::size_t>(i)] : 0)));
    }
    return s;
}

}  // namespace cq
