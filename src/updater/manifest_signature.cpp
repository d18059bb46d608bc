#include "updater/manifest_signature.hpp"

#include <array>
#include <cstddef>

#include "updater/base64.hpp"

namespace cq {

namespace {

// A signature file is about 100 letters; anything much longer is not one.
constexpr std::size_t kMaxSignatureFile = 1024;
// SEQUENCE header and two INTEGERs of at most 33 bytes.
constexpr std::size_t kMaxDerSignature = 2 + 2 * (2 + 33);

// Reads one DER INTEGER at `der[at]` into 32 big-endian bytes at `out`.
bool read_integer(std::string_view der, std::size_t& at, unsigned char* out) {
    if (at + 2 > der.size() || static_cast<unsigned char>(der[at]) != 0x02) return false;
    const std::size_t size = static_cast<unsigned char>(der[at + 1]);
    at += 2;
    if (size == 0 || size > 33 || at + size > der.size()) return false;  // short form only: at most 33 bytes
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(der[at + i]); };
    if (byte(0) & 0x80) return false;                                 // negative
    if (size > 1 && byte(0) == 0 && !(byte(1) & 0x80)) return false;  // not minimal
    std::size_t skip = byte(0) == 0 && size > 1 ? 1 : 0;              // the sign byte
    if (size - skip > 32) return false;
    const std::size_t pad = 32 - (size - skip);
    for (std::size_t i = 0; i < pad; ++i) out[i] = 0;
    for (std::size_t i = skip; i < size; ++i) out[pad + i - skip] = byte(i);
    at += size;
    return true;
}

}  // namespace

std::optional<platform::P256Signature> read_der_signature(std::string_view der) {
    // The sequence is at most 2 * (2 + 33) = 70 bytes, so its length has the short form.
    if (der.size() < 2 || static_cast<unsigned char>(der[0]) != 0x30) return std::nullopt;
    const std::size_t length = static_cast<unsigned char>(der[1]);
    if (length > 0x7f || length + 2 != der.size()) return std::nullopt;
    platform::P256Signature rs{};
    std::size_t at = 2;
    if (!read_integer(der, at, rs.data()) || !read_integer(der, at, rs.data() + 32)) return std::nullopt;
    if (at != der.size()) return std::nullopt;
    return rs;
}

ManifestTrust check_manifest_signature(const platform::P256PublicKey& key, std::string_view manifest,
                                       const std::optional<std::string>& signature_file) {
    if (!signature_file) return ManifestTrust::unsigned_;
    bool blank = true;
    for (char c : *signature_file)
        if (!is_base64_space(c)) blank = false;
    if (blank) return ManifestTrust::unsigned_;
    if (signature_file->size() > kMaxSignatureFile) return ManifestTrust::unreadable;
    std::array<unsigned char, kMaxDerSignature> der{};
    const auto size = decode_base64(*signature_file, der);
    if (!size) return ManifestTrust::unreadable;
    const auto rs = read_der_signature({reinterpret_cast<const char*>(der.data()), *size});
    if (!rs) return ManifestTrust::unreadable;
    return platform::verify_p256_sha256(key, manifest, *rs) ? ManifestTrust::signed_by_key : ManifestTrust::not_ours;
}

std::string refused_manifest_message(ManifestTrust trust) {
    switch (trust) {
        case ManifestTrust::signed_by_key: break;
        case ManifestTrust::unsigned_: return "The update information is not signed by Copperquill; it was ignored.";
        case ManifestTrust::unreadable: return "The update information's signature cannot be read; it was ignored.";
        case ManifestTrust::not_ours:
            return "The update information is not signed with Copperquill's key, or was changed after signing; "
                   "it was ignored.";
    }
    return {};
}

}  // namespace cq
