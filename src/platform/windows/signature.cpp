#include "platform/signature.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <exception>

#include "platform/sha256.hpp"

namespace cq::platform {

namespace {

// The ECDSA P-256 provider: opened once and shared, as BCrypt allows; it
// lives as long as the process.
BCRYPT_ALG_HANDLE provider() {
    static const BCRYPT_ALG_HANDLE shared = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&h, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0))) h = nullptr;
        return h;
    }();
    return shared;
}

class Key {
public:
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() {
        if (handle != nullptr) ::BCryptDestroyKey(handle);
    }
    BCRYPT_KEY_HANDLE handle = nullptr;
};

}  // namespace

bool verify_p256_sha256(const P256PublicKey& key, std::string_view message, const P256Signature& signature) {
    if (key[0] != 0x04) return false;  // only the uncompressed form
    BCRYPT_ALG_HANDLE alg = provider();
    if (alg == nullptr) return false;

    // BCRYPT_ECCPUBLIC_BLOB: the header, then X and Y.
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, 32};
    std::copy_n(reinterpret_cast<const unsigned char*>(&header), sizeof header, blob);
    std::copy(key.begin() + 1, key.end(), blob + sizeof header);
    Key imported;
    if (!BCRYPT_SUCCESS(::BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &imported.handle, blob,
                                              static_cast<ULONG>(sizeof blob), 0)))
        return false;

    Sha256::Digest digest;
    try {
        Sha256 hash;
        hash.update(message.data(), message.size());
        digest = hash.finish();
    } catch (const std::exception&) {
        return false;
    }
    P256Signature rs = signature;  // BCryptVerifySignature takes non-const buffers
    return ::BCryptVerifySignature(imported.handle, nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                   rs.data(), static_cast<ULONG>(rs.size()), 0) == 0;  // STATUS_SUCCESS
}

}  // namespace cq::platform
