// The update manifest's signature. The update server publishes, beside
// "/downloads/version.json", the file "/downloads/version.json.sig": the
// base64 text (line breaks and spaces allowed) of the DER ECDSA signature that
// `openssl dgst -sha256 -sign` makes over the exact bytes of version.json.
// The manifest is read only once its signature holds, so every address and
// digest in it comes from the holder of the release key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/signature.hpp"

namespace cq {

// The signature's address: the manifest's with ".sig" added.
inline std::string signature_url(const std::string& manifest_url) { return manifest_url + ".sig"; }

// A DER ECDSA-Sig-Value (SEQUENCE { INTEGER r, INTEGER s }) as r || s. Strict
// DER: minimal lengths, minimal positive integers of at most 32 bytes,
// nothing after the sequence. nullopt otherwise.
std::optional<platform::P256Signature> read_der_signature(std::string_view der);

enum class ManifestTrust {
    signed_by_key,  // the signature holds for these bytes and this key
    unsigned_,      // no signature was published
    unreadable,     // a signature file that is not base64 of a DER signature
    not_ours,       // signed with another key, or the bytes changed after signing
};

// Checks `manifest` (the bytes as fetched) against `signature_file` (the
// .sig file's text; nullopt when the server has none).
ManifestTrust check_manifest_signature(const platform::P256PublicKey& key, std::string_view manifest,
                                       const std::optional<std::string>& signature_file);

// What the updater status says of a manifest that is not signed_by_key.
std::string refused_manifest_message(ManifestTrust trust);

}  // namespace cq
