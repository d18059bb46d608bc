#include "updater/update_key.hpp"

// The build sets COPPERQUILL_UPDATE_PUBLIC_KEY (CMakeLists.txt) for this file
// alone; the README's "Signing a release" tells how a release build sets its own.
#ifndef COPPERQUILL_UPDATE_PUBLIC_KEY
#error "COPPERQUILL_UPDATE_PUBLIC_KEY is not set"
#endif

namespace cq {

namespace {

constexpr auto kReleaseKey = parse_update_key(COPPERQUILL_UPDATE_PUBLIC_KEY);
static_assert(kReleaseKey.has_value(),
              "COPPERQUILL_UPDATE_PUBLIC_KEY must be a P-256 public key: the base64 of its DER "
              "SubjectPublicKeyInfo with an uncompressed point (openssl ec -pubout)");

}  // namespace

platform::P256PublicKey release_update_key() { return *kReleaseKey; }

}  // namespace cq
