#include "support/update_signer.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

#include "platform/sha256.hpp"

namespace cq::test {

struct UpdateSigner::Keys {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE pair = nullptr;
    ~Keys() {
        if (pair != nullptr) ::BCryptDestroyKey(pair);
        if (alg != nullptr) ::BCryptCloseAlgorithmProvider(alg, 0);
    }
};

UpdateSigner::UpdateSigner() : keys_(std::make_unique<Keys>()) {
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&keys_->alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptGenerateKeyPair(keys_->alg, &keys_->pair, 256, 0)) ||
        !BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(keys_->pair, 0)))
        throw std::runtime_error("no P-256 key pair");
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 64];
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(::BCryptExportKey(keys_->pair, nullptr, BCRYPT_ECCPUBLIC_BLOB, blob, sizeof blob, &size, 0)) ||
        size != sizeof blob)
        throw std::runtime_error("cannot export the public key");
    public_key_[0] = 0x04;
    std::copy(blob + sizeof(BCRYPT_ECCKEY_BLOB), blob + sizeof blob, public_key_.begin() + 1);
}

UpdateSigner::~UpdateSigner() = default;

std::string UpdateSigner::sign_der(std::string_view bytes) const {
    platform::Sha256 hash;
    hash.update(bytes.data(), bytes.size());
    platform::Sha256::Digest digest = hash.finish();
    platform::P256Signature rs{};
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(::BCryptSignHash(keys_->pair, nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                                         rs.data(), static_cast<ULONG>(rs.size()), &size, 0)) ||
        size != rs.size())
        throw std::runtime_error("cannot sign");
    return der_from_rs(rs);
}

}  // namespace cq::test
