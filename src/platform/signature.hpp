// ECDSA signatures on the NIST P-256 curve over SHA-256 (FIPS 186-4), checked
// by the system's cryptography: OpenSSL on Linux, BCrypt (CNG) on Windows.
// Only checking lives here: the program never signs anything.
#pragma once

#include <array>
#include <string_view>

namespace cq::platform {

// A public key as the uncompressed curve point: 0x04, then X and Y, 32
// big-endian bytes each.
using P256PublicKey = std::array<unsigned char, 65>;

// A signature as r and s, 32 big-endian bytes each (the form CNG takes; the
// DER form OpenSSL writes is read into it by the caller).
using P256Signature = std::array<unsigned char, 64>;

// True only when `signature` is a valid signature by `key` over the SHA-256
// digest of `message`. False for every failure, a key that is not a point of
// the curve and a system without ECDSA included; never throws.
bool verify_p256_sha256(const P256PublicKey& key, std::string_view message, const P256Signature& signature);

}  // namespace cq::platform
