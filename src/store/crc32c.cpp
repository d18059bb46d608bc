#include "store/crc32c.hpp"

#include <array>
#include <cstring>

namespace cq {

namespace {

constexpr std::uint32_t kPolynomial = 0x82F63B78u;  // reflected Castagnoli polynomial

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr auto kTable = make_table();

std::uint32_t crc_by_table(const unsigned char* p, std::size_t n, std::uint32_t state) {
    for (std::size_t i = 0; i < n; ++i) state = kTable[(state ^ p[i]) & 0xffu] ^ (state >> 8);
    return state;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t crc_by_instruction(const unsigned char* p, std::size_t n,
                                                                   std::uint32_t state) {
    std::uint64_t s = state;
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        s = __builtin_ia32_crc32di(s, word);
        p += 8;
        n -= 8;
    }
    auto s32 = static_cast<std::uint32_t>(s);
    while (n-- > 0) s32 = __builtin_ia32_crc32qi(s32, *p++);
    return s32;
}

bool has_instruction() {
    static const bool yes = __builtin_cpu_supports("sse4.2");
    return yes;
}
#endif

}  // namespace

std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::uint32_t state = ~crc;
#if defined(__x86_64__)
    if (has_instruction()) return ~crc_by_instruction(p, bytes.size(), state);
#endif
    return ~crc_by_table(p, bytes.size(), state);
}

}  // namespace cq
