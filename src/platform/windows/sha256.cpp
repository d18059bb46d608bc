#include "platform/sha256.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <climits>
#include <stdexcept>

namespace cq::platform {

struct Sha256::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State() {
        if (hash != nullptr) ::BCryptDestroyHash(hash);
    }
};

namespace {

// The algorithm provider: opened once and shared by every hash, as BCrypt
// allows; it lives as long as the process.
BCRYPT_ALG_HANDLE provider() {
    static const BCRYPT_ALG_HANDLE shared = [] {
        BCRYPT_ALG_HANDLE h = nullptr;
        if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) h = nullptr;
        return h;
    }();
    return shared;
}

}  // namespace

Sha256::Sha256() : state_(std::make_unique<State>()) {
    BCRYPT_ALG_HANDLE alg = provider();
    if (alg == nullptr || !BCRYPT_SUCCESS(::BCryptCreateHash(alg, &state_->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    while (size > 0) {
        const ULONG piece = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(::BCryptHashData(state_->hash, bytes, piece, 0)))
            throw std::runtime_error("SHA-256 update failed");
        bytes += piece;
        size -= piece;
    }
}

Sha256::Digest Sha256::finish() {
    Digest md{};
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, md.data(), static_cast<ULONG>(md.size()), 0)))
        throw std::runtime_error("SHA-256 final failed");
    return md;
}

}  // namespace cq::platform
