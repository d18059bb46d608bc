// The public key update manifests are signed with, as text: the PEM block
// that `openssl ec -pubout` writes, or its base64 body alone (the DER
// SubjectPublicKeyInfo of a P-256 key with an uncompressed point, 91 bytes).
// Usable at compile time, so a build given a key that is not of this form
// fails (updater/release_key.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/signature.hpp"
#include "updater/base64.hpp"

namespace cq {

namespace update_key_detail {

// SEQUENCE { SEQUENCE { id-ecPublicKey, prime256v1 }, BIT STRING (66 bytes:
// no unused bits, then the 65-byte point) }, up to the point.
inline constexpr std::array<unsigned char, 26> kP256InfoPrefix = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                                                  0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                                                  0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
inline constexpr std::size_t kInfoSize = kP256InfoPrefix.size() + 65;

inline constexpr std::string_view trim(std::string_view s) {
    while (!s.empty() && is_base64_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_base64_space(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace update_key_detail

// The key's point; nullopt for any other text (another curve, a compressed
// point, a private key, bad base64). Whether the point lies on the curve is
// left to the signature check, which refuses it otherwise.
constexpr std::optional<platform::P256PublicKey> parse_update_key(std::string_view text) {
    using namespace update_key_detail;
    constexpr std::string_view begin = "-----BEGIN PUBLIC KEY-----";
    constexpr std::string_view end = "-----END PUBLIC KEY-----";
    text = trim(text);
    if (text.starts_with(begin)) {
        if (!text.ends_with(end) || text.size() < begin.size() + end.size()) return std::nullopt;
        text = text.substr(begin.size(), text.size() - begin.size() - end.size());
    }

    std::array<unsigned char, kInfoSize> info{};
    if (decode_base64(text, info) != info.size()) return std::nullopt;
    for (std::size_t i = 0; i < kP256InfoPrefix.size(); ++i)
        if (info[i] != kP256InfoPrefix[i]) return std::nullopt;
    platform::P256PublicKey point{};
    for (std::size_t i = 0; i < point.size(); ++i) point[i] = info[kP256InfoPrefix.size() + i];
    if (point[0] != 0x04) return std::nullopt;
    return point;
}

// The key this build trusts (the build setting COPPERQUILL_UPDATE_PUBLIC_KEY).
platform::P256PublicKey release_update_key();

}  // namespace cq
