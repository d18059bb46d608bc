/*
 * Computes a SHA-256 digest over data fed in pieces, through an OpenSSL context that the
 * constructor starts; an OpenSSL failure surfaces as std::runtime_error.
 */
#include "platform/sha256.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace cq::platform {

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(state_->ctx.get(), data, size) != 1) throw std::runtime_error("SHA-256 update failed");
}

// Call once, after the last update: a finished context takes no more data without a new init,
// which only the constructor does.
Sha256::Digest Sha256::finish() {
    Digest md{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(state_->ctx.get(), md.data(), &len) != 1 || len != md.size())
        throw std::runtime_error("SHA-256 final failed");
    return md;
}

}  // namespace cq::platform
