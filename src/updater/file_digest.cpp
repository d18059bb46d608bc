/*
 * Hashes a file or a byte string to hexadecimal text and compares such texts; the download, the
 * update check and the installer rely on it to accept a package.
 */
#include "updater/file_digest.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>

#include "platform/platform.hpp"
#include "platform/sha256.hpp"

namespace cq {

namespace {

// The high half of each byte comes first and leading zeros stay: 0x0f gives "0f", so the length is
// always twice the digest's.
std::string hex(const platform::Sha256::Digest& md) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(md.size() * 2);
    for (unsigned char byte : md) {
        out += digits[byte >> 4];
        out += digits[byte & 0x0f];
    }
    return out;
}

}  // namespace

std::optional<std::string> sha256_file(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> in(platform::open_file(file, "rb"), &std::fclose);
    if (!in) return std::nullopt;
    platform::Sha256 digest;
    std::array<char, 64 * 1024> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), in.get())) > 0) digest.update(buf.data(), n);
    // fread returns 0 at the end and on an error alike; without this test a partly read file would
    // get a digest.
    if (std::ferror(in.get())) return std::nullopt;
    return hex(digest.finish());
}

std::string sha256_hex(std::string_view bytes) {
    platform::Sha256 digest;
    digest.update(bytes.data(), bytes.size());
    return hex(digest.finish());
}

bool digests_match(std::string_view actual, std::string_view expected) {
    // An absent digest must never match, so two empty texts compare as different.
    if (expected.empty() || actual.size() != expected.size()) return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(actual[i])) !=
            std::tolower(static_cast<unsigned char>(expected[i])))
            return false;
    }
    return true;
}

}  // namespace cq
