// Standard base64 (RFC 4648) read strictly, usable at compile time: spaces and
// line breaks are skipped (PEM and `openssl base64` wrap their lines), "="
// padding is required, nothing follows it, and the unused bits are zero.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace cq {

namespace base64_detail {

inline constexpr int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace base64_detail

inline constexpr bool is_base64_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes `text` into `out`; the number of bytes written, or nullopt when the
// text is not base64 or holds more than N bytes.
template <std::size_t N>
constexpr std::optional<std::size_t> decode_base64(std::string_view text, std::array<unsigned char, N>& out) {
    std::size_t written = 0, letters = 0, padding = 0;
    unsigned bits = 0;  // only the low `held` bits are still to be written
    int held = 0;
    for (char c : text) {
        if (is_base64_space(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = base64_detail::sextet(c);
        if (value < 0 || padding > 0) return std::nullopt;  // not base64, or a letter after padding
        ++letters;
        bits = ((bits << 6) | static_cast<unsigned>(value)) & 0xffffu;
        held += 6;
        if (held >= 8) {
            held -= 8;
            if (written == N) return std::nullopt;
            out[written++] = static_cast<unsigned char>((bits >> held) & 0xffu);
        }
    }
    // Padding completes the last group of four; one letter alone is no byte.
    if (letters == 0 || letters % 4 == 1 || padding != (4 - letters % 4) % 4) return std::nullopt;
    if ((bits & ((1u << held) - 1u)) != 0) return std::nullopt;
    return written;
}

}  // namespace cq
