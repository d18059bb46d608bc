#include "support/update_signer.hpp"

#include <cstddef>

#include "updater/update_key.hpp"

namespace cq::test {

namespace {

// One DER INTEGER of 32 big-endian bytes: leading zeros dropped, a zero put
// before a first byte with its high bit set.
std::string der_integer(const unsigned char* bytes) {
    std::size_t first = 0;
    while (first < 31 && bytes[first] == 0) ++first;
    std::string value(reinterpret_cast<const char*>(bytes + first), 32 - first);
    if (static_cast<unsigned char>(value[0]) & 0x80) value.insert(value.begin(), '\0');
    return std::string{'\x02', static_cast<char>(value.size())} + value;
}

}  // namespace

std::string base64_text(std::string_view bytes) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += letters[(group >> 18) & 63];
        out += letters[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? letters[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? letters[group & 63] : '=';
    }
    return out;
}

std::string der_from_rs(const platform::P256Signature& rs) {
    const std::string body = der_integer(rs.data()) + der_integer(rs.data() + 32);
    return std::string{'\x30', static_cast<char>(body.size())} + body;
}

std::string UpdateSigner::public_key_text() const {
    const auto& prefix = update_key_detail::kP256InfoPrefix;
    std::string info(prefix.begin(), prefix.end());
    info.append(reinterpret_cast<const char*>(public_key_.data()), public_key_.size());
    return base64_text(info);
}

std::string UpdateSigner::signature_file(std::string_view bytes) const {
    const std::string text = base64_text(sign_der(bytes));
    std::string wrapped;
    for (std::size_t at = 0; at < text.size(); at += 64) wrapped += text.substr(at, 64) + "\n";
    return wrapped;
}

}  // namespace cq::test
