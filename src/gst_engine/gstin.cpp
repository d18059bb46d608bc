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

std::string gstin_state_code(std::string_view g) {
    return has_gstin_form(g) ? std::string(g.substr(0, 2)) : std::string();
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

bool is_valid_gstin(std::string_view g) { return has_gstin_form(g) && gstin_check_character(g) == g[14]; }

bool is_gstin_state_code(std::string_view code) {
    if (code.size() != 2 || !is_digit(code[0]) || !is_digit(code[1])) return false;
    const int n = (code[0] - '0') * 10 + (code[1] - '0');
    return (n >= 1 && n <= 38) || n == 97 || n == 99;
}

namespace {

// What is wrong with the shape of a GSTIN, or "" when its shape is right.
std::string shape_problem(std::string_view g) {
    if (g.size() != 15) return "it has " + std::to_string(g.size()) + " characters, not 15";
    for (const char c : g)
        if (code_point(c) < 0) {
            if (c >= 'a' && c <= 'z') return "it must be written in capital letters";
            return std::string("it may hold only letters and digits, not '") + c + "'";
        }
    if (!is_gstin_state_code(g.substr(0, 2))) return "it should start with a state code (01-38, 97 or 99)";
    for (int i = 2; i < 12; ++i) {
        const bool letter = i < 7 || i == 11;
        if (letter ? !is_upper(g[i]) : !is_digit(g[i]))
            return "characters 3 to 12 should be a PAN (five letters, four digits, a letter)";
    }
    if (g[12] == '0') return "its 13th character should be 1-9 or A-Z";
    if (g[13] != 'Z') return "its 14th character should be Z";
    return {};
}

}  // namespace

std::optional<std::string> saved_gstin_problem(std::string_view gstin, const std::string* stored) {
    if (stored != nullptr && *stored == gstin) return std::nullopt;
    return gstin_problem(gstin);
}

std::optional<std::string> gstin_problem(std::string_view g) {
    if (g.empty()) return std::nullopt;
    const std::string prefix = "GSTIN " + std::string(g) + " is not valid: ";
    if (std::string shape = shape_problem(g); !shape.empty()) return prefix + shape;
    const char expected = gstin_check_character(g);
    if (expected != g[14]) return prefix + "its check character should be " + std::string(1, expected);
    return std::nullopt;
}

}  // namespace cq
