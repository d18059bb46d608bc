#include "gst_engine/gstin.hpp"

namespace cq {
namespace {

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

int code_point(char c) {
    if (is_digit(c)) return c - '0';
    if (is_upper(c)) return c - 'A' + 10;
    return -1;
}

}  // namespace

bool has_gstin_form(std::string_view g) {
    if (g.size() != 15) return false;
    for (int i = 0; i < 2; ++i)
        if (!is_digit(g[i])) return false;
    for (int i = 2; i < 7; ++i)
        if (!is_upper(g[i])) return false;
    for (int i = 7; i < 11; ++i)
        if (!is_digit(g[i])) return false;
    if (!is_upper(g[11])) return false;
    if (!(is_upper(g[12]) || (is_digit(g[12]) && g[12] != '0'))) return false;
    if (g[13] != 'Z') return false;
    return code_point(g[14]) >= 0;
}

char gstin_check_character(std::string_view first14) {
    if (first14.size() < 14) return '\0';
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        const int v = code_point(first14[i]);
        if (v < 0) return '\0';
        const int product = v * (i % 2 == 0 ? 1 : 2);
        sum += product / 36 + product % 36;
    }
    return kAlphabet[(36 - sum % 36) % 36];
}

bool is_valid_gstin(std::string_view g) {
    return has_gstin_form(g) && gstin_check_character(g) == g[14];
}

}  // namespace cq
