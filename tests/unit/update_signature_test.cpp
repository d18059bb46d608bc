// The manifest's signature: the system's ECDSA check, the DER and key forms
// read around it, and what a signature file makes of a manifest.
#include <gtest/gtest.h>

#include <string>

#include "support/update_signer.hpp"
#include "updater/manifest_signature.hpp"
#include "updater/update_key.hpp"

namespace cq {
namespace {

using test::UpdateSigner;

const std::string kManifest = R"({"version":"1.2.0","release_date":"2026-02-01","download_url":"u","sha256":"ab"})";

// The order of the P-256 group: r and s must lie below it.
constexpr unsigned char kOrder[32] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 0xff, 0xbc, 0xe6, 0xfa, 0xad, 0xa7, 0x17,
                                      0x9e, 0x84, 0xf3, 0xb9, 0xca, 0xc2, 0xfc, 0x63, 0x25, 0x51};

platform::P256Signature rs_of(const UpdateSigner& signer, const std::string& bytes) {
    const auto rs = read_der_signature(signer.sign_der(bytes));
    if (!rs) throw std::runtime_error("the signer wrote no DER signature");
    return *rs;
}

TEST(UpdateSignature, TheSystemCheckHoldsOnlyForTheKeyAndTheBytesSigned) {
    const UpdateSigner signer, other;
    const platform::P256Signature good = rs_of(signer, kManifest);
    ASSERT_TRUE(platform::verify_p256_sha256(signer.public_key(), kManifest, good));

    std::string changed = kManifest;
    changed[12] = '3';  // "1.3.0"
    platform::P256Signature flipped = good;
    flipped[40] ^= 0x01;
    platform::P256Signature zero_r = good, r_is_order = good;
    std::fill(zero_r.begin(), zero_r.begin() + 32, 0);
    std::copy(std::begin(kOrder), std::end(kOrder), r_is_order.begin());
    platform::P256PublicKey off_curve = signer.public_key();
    off_curve[64] ^= 0x01;
    platform::P256PublicKey compressed = signer.public_key();
    compressed[0] = 0x02;
    platform::P256PublicKey nothing{};
    nothing[0] = 0x04;

    struct Case {
        const char* name;
        const platform::P256PublicKey& key;
        std::string message;
        platform::P256Signature signature;
    };
    const Case refused[] = {
        {"another key", other.public_key(), kManifest, good},
        {"bytes changed after signing", signer.public_key(), changed, good},
        {"a byte added", signer.public_key(), kManifest + "\n", good},
        {"signature changed", signer.public_key(), kManifest, flipped},
        {"r zero", signer.public_key(), kManifest, zero_r},
        {"r the group order", signer.public_key(), kManifest, r_is_order},
        {"a key off the curve", off_curve, kManifest, good},
        {"a compressed key marker", compressed, kManifest, good},
        {"the zero point", nothing, kManifest, good},
    };
    for (const Case& c : refused) EXPECT_FALSE(platform::verify_p256_sha256(c.key, c.message, c.signature)) << c.name;
    EXPECT_TRUE(platform::verify_p256_sha256(other.public_key(), kManifest, rs_of(other, kManifest)));
}

TEST(UpdateSignature, DerSignaturesAreReadStrictly) {
    const UpdateSigner signer;
    const std::string der = signer.sign_der(kManifest);
    const auto rs = read_der_signature(der);
    ASSERT_TRUE(rs.has_value());
    EXPECT_EQ(test::der_from_rs(*rs), der);

    // r = 1 and s = 0x80 (which takes a sign byte): small integers are
    // right-aligned in their 32 bytes.
    const std::string small("\x30\x07\x02\x01\x01\x02\x02\x00\x80", 9);
    const auto read = read_der_signature(small);
    ASSERT_TRUE(read.has_value());
    platform::P256Signature expected{};
    expected[31] = 0x01;
    expected[63] = 0x80;
    EXPECT_EQ(*read, expected);

    const std::string refused[] = {
        "",
        std::string("\x30\x06\x02\x01\x01\x02\x01\x01\x00", 9),             // a byte after the sequence
        std::string("\x30\x07\x02\x01\x01\x02\x01\x01", 8),                 // length says more than there is
        std::string("\x31\x06\x02\x01\x01\x02\x01\x01", 8),                 // a SET, not a SEQUENCE
        std::string("\x30\x06\x02\x01\x81\x02\x01\x01", 8),                 // r negative
        std::string("\x30\x07\x02\x02\x00\x01\x02\x01\x01", 9),             // r with a needless zero
        std::string("\x30\x05\x02\x00\x02\x01\x01", 7),                     // r empty
        std::string("\x30\x03\x02\x01\x01", 5),                             // s missing
        std::string("\x30\x81\x06\x02\x01\x01\x02\x01\x01", 9),             // long form for a short length
        std::string("\x30\x06\x04\x01\x01\x02\x01\x01", 8),                 // r an OCTET STRING
        "\x30\x26\x02\x21\x01" + std::string(32, '\x01') + "\x02\x01\x01",  // r of 33 bytes
        der.substr(0, der.size() - 1),
    };
    for (const std::string& bytes : refused)
        EXPECT_FALSE(read_der_signature(bytes).has_value()) << test::base64_text(bytes);
}

TEST(UpdateSignature, KeysAreReadAsPemOrItsBodyAndOnlyForP256) {
    const UpdateSigner signer;
    const std::string body = signer.public_key_text();
    const std::string wrapped = body.substr(0, 64) + "\n" + body.substr(64) + "\n";
    const std::string pem = "-----BEGIN PUBLIC KEY-----\n" + wrapped + "-----END PUBLIC KEY-----\n";
    for (const std::string& text : {body, "  " + body + "\r\n", wrapped, pem}) {
        const auto key = parse_update_key(text);
        ASSERT_TRUE(key.has_value()) << text;
        EXPECT_EQ(*key, signer.public_key());
    }

    // A P-384 key (openssl ecparam -name secp384r1), and one of P-256 with
    // its point compressed (openssl ec -conv_form compressed).
    const std::string p384 =
        "MHYwEAYHKoZIzj0CAQYFK4EEACIDYgAEOQ/6SExR2nQnTXXrlD8JxfXDwJ25SIT12+Z3QroMdU+Kx28ACwkx1+hRlYH5b9Zl"
        "Yj9bs/e/JOPCv5qfmZCN5+1DltSkgz13yI1GRfYeK9JaAuc4t1CvrzrSFaPeETMX";
    const std::string compressed = "MDkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDIgAC5BoIa92MCUOnLvq4mH/1ojHFc5R6+yCqFxCk/uiVVAw=";
    std::string wrong_letter = body;
    wrong_letter[10] = '*';
    const std::string refused[] = {
        "",
        p384,
        compressed,
        wrong_letter,
        body.substr(0, body.size() - 2),        // padding missing
        body + "=",                             // padding too long
        body.substr(0, body.size() - 4),        // a byte short
        "-----BEGIN PUBLIC KEY-----\n" + body,  // no end line
        "-----BEGIN PRIVATE KEY-----\n" + body + "\n-----END PRIVATE KEY-----",
        "-----BEGIN PUBLIC KEY-----END PUBLIC KEY-----",
    };
    for (const std::string& text : refused) EXPECT_FALSE(parse_update_key(text).has_value()) << text;
}

TEST(UpdateSignature, WhatASignatureFileMakesOfTheManifest) {
    const UpdateSigner signer, other;
    const std::string good = signer.signature_file(kManifest);
    ASSERT_NE(good.find('\n'), std::string::npos);  // wrapped as openssl base64 writes it
    std::string changed = kManifest;
    changed.replace(changed.find("\"u\""), 3, "\"http://elsewhere.invalid/x.msi\"");

    struct Case {
        const char* name;
        std::string manifest;
        std::optional<std::string> signature_file;
        ManifestTrust trust;
    };
    const Case cases[] = {
        {"signed", kManifest, good, ManifestTrust::signed_by_key},
        {"signed, on one line", kManifest, test::base64_text(signer.sign_der(kManifest)), ManifestTrust::signed_by_key},
        {"no signature file", kManifest, std::nullopt, ManifestTrust::unsigned_},
        {"an empty signature file", kManifest, std::string(" \n"), ManifestTrust::unsigned_},
        {"another key's signature", kManifest, other.signature_file(kManifest), ManifestTrust::not_ours},
        {"the manifest changed after signing", changed, good, ManifestTrust::not_ours},
        {"the signature of another manifest", kManifest, signer.signature_file(changed), ManifestTrust::not_ours},
        {"not base64", kManifest, std::string("<html>not found</html>"), ManifestTrust::unreadable},
        {"base64 of no DER signature", kManifest, test::base64_text(kManifest), ManifestTrust::unreadable},
        {"the raw signature bytes", kManifest, signer.sign_der(kManifest), ManifestTrust::unreadable},
        {"far too long", kManifest, good + std::string(2000, ' ') + good, ManifestTrust::unreadable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check_manifest_signature(signer.public_key(), c.manifest, c.signature_file), c.trust) << c.name;

    EXPECT_EQ(refused_manifest_message(ManifestTrust::unsigned_),
              "The update information is not signed by Copperquill; it was ignored.");
}

}  // namespace
}  // namespace cq
