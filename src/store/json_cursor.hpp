// A strict JSON tokenizer over one text, with positions for error messages.
// Used by the record reader; knows nothing about records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cq::json_detail {

class Cursor {
public:
    explicit Cursor(std::string_view text) : s_(text) {}

    // Fails with `message` + " at line L column C" for the current position.
    [[noreturn]] void fail(const std::string& message) const { fail_at(message, pos_); }
    [[noreturn]] void fail_at(const std::string& message, std::size_t pos) const;
    // Fails with "invalid type: <what is here>, expected <expected>".
    [[noreturn]] void fail_type(const char* expected);

    // Next non-whitespace character without consuming it; 0 at the end.
    char peek() {
        skip_ws();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }
    bool consume(char c) {
        if (peek() == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void expect(char c);

    void read_string(std::string& out);  // at '"'
    double read_number();                // finite only
    std::uint64_t read_u64();            // plain digits only
    bool read_bool();
    bool consume_null();  // true when a null was consumed
    void skip_value();
    void expect_end();  // only whitespace may follow

    std::size_t pos() const { return pos_; }

private:
    void skip_ws() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') break;
            ++pos_;
        }
    }
    std::size_t scan_number(bool& integral);
    void expect_literal(std::string_view word);
    unsigned read_hex4();

    std::string_view s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace cq::json_detail
