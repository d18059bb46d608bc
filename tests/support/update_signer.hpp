// A signing key made for one test run, standing in for the release key: its
// public half is handed to the updater (or to the test program through
// COPPERQUILL_TEST_UPDATE_KEY), and it signs the manifests a fake update
// server publishes. OpenSSL on Linux, BCrypt on Windows
// (support/linux/update_signer.cpp, support/windows/update_signer.cpp).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/signature.hpp"

namespace cq::test {

class UpdateSigner {
public:
    UpdateSigner();  // a new key pair; throws std::runtime_error when none can be made
    ~UpdateSigner();
    UpdateSigner(const UpdateSigner&) = delete;
    UpdateSigner& operator=(const UpdateSigner&) = delete;

    const platform::P256PublicKey& public_key() const { return public_key_; }
    // The public key as the build setting takes it: base64 of the DER
    // SubjectPublicKeyInfo, on one line.
    std::string public_key_text() const;

    // The DER signature over `bytes`.
    std::string sign_der(std::string_view bytes) const;
    // What the server publishes as version.json.sig for `bytes`: the base64
    // of the DER signature, wrapped at 64 letters as `openssl base64` does.
    std::string signature_file(std::string_view bytes) const;

private:
    struct Keys;
    std::unique_ptr<Keys> keys_;
    platform::P256PublicKey public_key_{};
};

// Standard base64 with padding, on one line.
std::string base64_text(std::string_view bytes);
// r || s as a DER ECDSA-Sig-Value.
std::string der_from_rs(const platform::P256Signature& rs);

}  // namespace cq::test
