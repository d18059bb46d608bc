#include "store/json_cursor.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "store/json_read.hpp"

namespace cq::json_detail {

namespace {
constexpr int kMaxNesting = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
}  // namespace

void Cursor::fail_at(const std::string& message, std::size_t pos) const {
    if (pos > s_.size()) pos = s_.size();
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < pos; ++i) {
        if (s_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = pos - line_start + (pos < s_.size() ? 1 : 0);
    throw JsonError(message + " at line " + std::to_string(line) + " column " + std::to_string(column));
}

void Cursor::fail_type(const char* expected) {
    const char c = peek();
    std::string found;
    switch (c) {
        case '\0': fail("EOF while parsing a value");
        case '"': found = "string"; break;
        case '{': found = "map"; break;
        case '[': found = "sequence"; break;
        case 't':
        case 'f': found = "boolean"; break;
        case 'n': found = "null"; break;
        default: found = (c == '-' || is_digit(c)) ? "number" : ""; break;
    }
    if (found.empty()) fail("expected value");
    fail("invalid type: " + found + ", expected " + expected);
}

void Cursor::expect(char c) {
    const char here = peek();
    if (here == c) {
        ++pos_;
        return;
    }
    if (here == '\0') fail("EOF while parsing a value");
    switch (c) {
        case ':': fail("expected `:`");
        case ',':
        case ']': fail("expected `,` or `]`");
        case '}': fail("expected `,` or `}`");
        default: fail(std::string("expected `") + c + "`");
    }
}

unsigned Cursor::read_hex4() {
    if (s_.size() - pos_ < 4) fail("EOF while parsing a string");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        char h = s_[pos_++];
        v <<= 4;
        if (h >= '0' && h <= '9') v |= unsigned(h - '0');
        else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
        else fail("invalid escape");
    }
    return v;
}

void Cursor::read_string(std::string& out) {
    expect('"');
    out.clear();
    for (;;) {
        std::size_t start = pos_;
        while (pos_ < s_.size()) {
            const unsigned char ch = static_cast<unsigned char>(s_[pos_]);
            if (ch == '"' || ch == '\\' || ch < 0x20) break;
            ++pos_;
        }
        out.append(s_.data() + start, pos_ - start);
        if (pos_ >= s_.size()) fail("EOF while parsing a string");
        const char ch = s_[pos_];
        if (ch == '"') {
            ++pos_;
            return;
        }
        if (ch != '\\') fail("control character (\\u0000-\\u001F) found while parsing a string");
        ++pos_;
        if (pos_ >= s_.size()) fail("EOF while parsing a string");
        switch (s_[pos_++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = read_hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone leading surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (s_.size() - pos_ < 2 || s_[pos_] != '\\' || s_[pos_ + 1] != 'u')
                        fail("unexpected end of hex escape");
                    pos_ += 2;
                    unsigned lo = read_hex4();
                    if (lo < 0xDC00 || lo > 0xDFFF) fail("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default: fail_at("invalid escape", pos_ - 1);
        }
    }
}

// Scans one number token per the JSON grammar; returns its start.
std::size_t Cursor::scan_number(bool& integral) {
    skip_ws();
    const std::size_t start = pos_;
    integral = true;
    if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
    if (pos_ >= s_.size()) fail("EOF while parsing a value");
    if (s_[pos_] == '0') {
        ++pos_;
    } else if (is_digit(s_[pos_])) {
        while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    } else {
        fail("invalid number");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
        integral = false;
        ++pos_;
        if (pos_ >= s_.size() || !is_digit(s_[pos_])) fail("invalid number");
        while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
        integral = false;
        ++pos_;
        if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
        if (pos_ >= s_.size() || !is_digit(s_[pos_])) fail("invalid number");
        while (pos_ < s_.size() && is_digit(s_[pos_])) ++pos_;
    }
    return start;
}

double Cursor::read_number() {
    const char c = peek();
    if (c != '-' && !is_digit(c)) fail_type("a number");
    bool integral = false;
    const std::size_t start = scan_number(integral);
    double v = 0;
    auto [ptr, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, v);
    if (ec == std::errc::result_out_of_range) {
        // Overflow is refused; underflow reads as the nearest tiny value or zero.
        std::string token(s_.substr(start, pos_ - start));
        v = std::strtod(token.c_str(), nullptr);
    } else if (ec != std::errc() || ptr != s_.data() + pos_) {
        fail_at("invalid number", start);
    }
    if (!std::isfinite(v)) fail_at("number out of range", start);
    return v;
}

std::uint64_t Cursor::read_u64() {
    const char c = peek();
    if (c != '-' && !is_digit(c)) fail_type("an unsigned integer");
    bool integral = false;
    const std::size_t start = scan_number(integral);
    if (!integral || s_[start] == '-') fail_at("invalid type: number, expected an unsigned integer", start);
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, v);
    if (ec != std::errc() || ptr != s_.data() + pos_) fail_at("number out of range", start);
    return v;
}

void Cursor::expect_literal(std::string_view word) {
    skip_ws();
    if (s_.substr(pos_, word.size()) != word) fail("expected value");
    pos_ += word.size();
}

bool Cursor::read_bool() {
    const char c = peek();
    if (c == 't') {
        expect_literal("true");
        return true;
    }
    if (c == 'f') {
        expect_literal("false");
        return false;
    }
    fail_type("a boolean");
}

bool Cursor::consume_null() {
    if (peek() != 'n') return false;
    expect_literal("null");
    return true;
}

void Cursor::skip_value() {
    const char c = peek();
    std::string scratch;
    switch (c) {
        case '"': read_string(scratch); return;
        case 't':
        case 'f': read_bool(); return;
        case 'n': expect_literal("null"); return;
        case '{':
        case '[': {
            if (++depth_ > kMaxNesting) fail("recursion limit exceeded");
            ++pos_;
            const char close = c == '{' ? '}' : ']';
            if (!consume(close)) {
                do {
                    if (c == '{') {
                        if (peek() != '"') fail("key must be a string");
                        read_string(scratch);
                        expect(':');
                    }
                    skip_value();
                } while (consume(','));
                expect(close);
            }
            --depth_;
            return;
        }
        case '\0': fail("EOF while parsing a value");
        default:
            if (c == '-' || is_digit(c)) {
                // Only its form matters: a skipped number is never converted,
                // so one too large for a double does not refuse the text.
                bool integral = false;
                scan_number(integral);
                return;
            }
            fail("expected value");
    }
}

void Cursor::expect_end() {
    if (peek() != '\0') fail("trailing characters");
}

}  // namespace cq::json_detail

namespace cq {

bool is_json_text(std::string_view text) {
    try {
        json_detail::Cursor c(text);
        c.skip_value();
        c.expect_end();
        return true;
    } catch (const JsonError&) {
        return false;
    }
}

}  // namespace cq
