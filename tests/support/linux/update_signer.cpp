#include "support/update_signer.hpp"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace cq::test {

struct UpdateSigner::Keys {
    EVP_PKEY* pair = nullptr;
    ~Keys() { EVP_PKEY_free(pair); }
};

UpdateSigner::UpdateSigner() : keys_(std::make_unique<Keys>()) {
    keys_->pair = EVP_EC_gen("P-256");
    if (keys_->pair == nullptr) throw std::runtime_error("no P-256 key pair");
    std::size_t size = 0;
    if (EVP_PKEY_get_octet_string_param(keys_->pair, OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY, public_key_.data(),
                                        public_key_.size(), &size) != 1 ||
        size != public_key_.size() || public_key_[0] != 0x04)
        throw std::runtime_error("the public key is not an uncompressed point");
}

UpdateSigner::~UpdateSigner() = default;

std::string UpdateSigner::sign_der(std::string_view bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t size = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, keys_->pair) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
            1)
        throw std::runtime_error("cannot sign");
    std::string der(size, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(der.data()), &size,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
        throw std::runtime_error("cannot sign");
    der.resize(size);
    return der;
}

}  // namespace cq::test
