#include "gst_engine/bill_number.hpp"

#include <cctype>
#include <vector>

namespace cq {

namespace {

bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Whether `a` then `b` name a financial year: 2025 26, 25 26, 2025 2026.
bool year_pair(const std::string& a, const std::string& b) {
    if (!all_digits(a) || !all_digits(b)) return false;
    if (a.size() != 2 && a.size() != 4) return false;
    if (b.size() != 2 && b.size() != 4) return false;
    const int first = std::stoi(a), second = std::stoi(b);
    if (a.size() == 4 && (first < 2000 || first > 2099)) return false;
    if (b.size() == 4) return a.size() == 4 && second == first + 1;
    return second == (first + 1) % 100;
}

}  // namespace

std::string normalised_bill_number(std::string_view number) {
    // Tokens: runs of letters and digits, upper-cased; a run of letters
    // followed at once by digits stays one token.
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : number) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            cur += static_cast<char>(std::toupper(u));
        } else if (!cur.empty()) {
            tokens.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) tokens.push_back(std::move(cur));
    // "FY2025" "26" and "FY25" "26": the letters FY before the year.
    for (std::string& t : tokens)
        if (t.size() > 2 && t.starts_with("FY") && all_digits(t.substr(2))) t = t.substr(2);
    std::vector<bool> drop(tokens.size(), false);
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (!year_pair(tokens[i], tokens[i + 1])) continue;
        drop[i] = drop[i + 1] = true;
        if (i > 0 && tokens[i - 1] == "FY") drop[i - 1] = true;
        ++i;
    }
    std::string kept, all;
    bool digits_kept = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        all += tokens[i];
        if (drop[i]) continue;
        kept += tokens[i];
        for (char c : tokens[i]) digits_kept = digits_kept || (c >= '0' && c <= '9');
    }
    const std::string& joined = digits_kept ? kept : all;
    // Leading zeros of each run of digits.
    std::string out;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const bool digit = joined[i] >= '0' && joined[i] <= '9';
        const bool run_start = digit && (i == 0 || joined[i - 1] < '0' || joined[i - 1] > '9');
        if (run_start) {
            std::size_t j = i;
            while (j + 1 < joined.size() && joined[j] == '0' && joined[j + 1] >= '0' && joined[j + 1] <= '9') ++j;
            i = j;
        }
        out += joined[i];
    }
    return out;
}

}  // namespace cq
