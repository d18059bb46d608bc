#include "store/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace cq {

void write_json_string(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Skip eight plain bytes at a time (no control character, quote or backslash).
        while (i + 8 <= s.size()) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
            const std::uint64_t control = (w - ones * 0x20) & ~w;
            const std::uint64_t quote = ((w ^ (ones * '"')) - ones) & ~(w ^ (ones * '"'));
            const std::uint64_t slash = ((w ^ (ones * '\\')) - ones) & ~(w ^ (ones * '\\'));
            if ((control | quote | slash) & highs) break;
            i += 8;
        }
        if (i >= s.size()) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void write_json_number(std::string& out, double v) {
    if (!std::isfinite(v)) throw JsonError("cannot write a non-finite number");
    char buf[64];
    const double mag = std::fabs(v);
    if (v == 0 || (mag >= 1e-5 && mag < 1e16)) {
        // Plain decimal, shortest round-trip digits; whole numbers keep ".0".
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        (void)ec;
        std::string_view text(buf, static_cast<std::size_t>(end - buf));
        out += text;
        if (text.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    // Very large or small magnitudes: shortest scientific form, "1e21", "1.5e-7".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    (void)ec;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = text.find('e');
    out += text.substr(0, e);
    out += 'e';
    std::string_view exp = text.substr(e + 1);
    if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
    const bool negative = !exp.empty() && exp[0] == '-';
    if (negative) exp.remove_prefix(1);
    while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
    if (negative) out += '-';
    out += exp;
}

namespace json_detail {

void write_u64(std::string& out, std::uint64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    out.append(buf, end);
}

void write_secret(std::string& out, const std::string& clear, const WriteOptions& opt) {
    if (opt.secrets == SecretMode::omit_value || clear.empty()) {
        out += "\"\"";
        return;
    }
    if (opt.protect == nullptr) throw JsonError("no protection available for a secret value");
    write_json_string(out, opt.protect(clear));
}

}  // namespace json_detail
}  // namespace cq
