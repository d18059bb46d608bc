#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/platform.hpp"
#include "support/scoped_env.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

// A log directory of its own, so the key lands at <tmp>/Copperquill.key.
struct KeyDir {
    TempDir tmp;
    ScopedEnv env;
    KeyDir() { env.set("LOCALAPPDATA", tmp.path.string()); }
    fs::path key() const { return tmp.path / "Copperquill.key"; }
};

bool opens(const std::string& stored, std::string& clear) { return platform::unprotect_secret(stored, clear); }

}  // namespace

TEST(SecretProtection, RoundTripWithAFreshPerUserKey) {
    KeyDir dir;
    const std::string token = "eyJhbGciOi.token-\xE2\x82\xB9-value";
    const std::string stored = platform::protect_secret(token);
    ASSERT_EQ(stored.rfind("cqenc1:", 0), 0u) << stored;
    EXPECT_EQ(stored.find("token"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(dir.key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    std::string clear;
    ASSERT_TRUE(opens(stored, clear));
    EXPECT_EQ(clear, token);
    // A fresh nonce every time, same key.
    EXPECT_NE(platform::protect_secret(token), stored);
    EXPECT_TRUE(opens(platform::protect_secret(token), clear));
}

TEST(SecretProtection, AnythingButAnIntactProtectedValueIsRefused) {
    KeyDir dir;
    const std::string stored = platform::protect_secret("secret-token");
    std::string flipped = stored;
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    std::string flipped_tag = stored;
    flipped_tag[stored.size() - 3] = flipped_tag[stored.size() - 3] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "",
        "secret-token",                       // a value in the clear
        "cqenc1:",                            // marker only
        "cqenc1:!!!!",                        // not base64
        "cqenc1:QUJD",                        // too short to hold nonce and tag
        stored.substr(0, stored.size() - 4),  // truncated
        flipped,                              // changed nonce or ciphertext
        flipped_tag,                          // changed tag
        "CQENC1:" + stored.substr(7),         // marker is case-sensitive
        stored + "AAAA",                      // trailing bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c);
        std::string clear = "untouched";
        EXPECT_FALSE(opens(c, clear));
        EXPECT_EQ(clear, "untouched");
    }
}

TEST(SecretProtection, AnotherKeyCannotOpenIt) {
    KeyDir dir;
    const std::string stored = platform::protect_secret("secret-token");
    fs::remove(dir.key());
    platform::protect_secret("x");  // makes a new key
    std::string clear;
    EXPECT_FALSE(opens(stored, clear));
}

TEST(SecretProtection, AKeyFileOthersCanReadIsNotUsedAndNothingIsStoredInTheClear) {
    KeyDir dir;
    const std::string stored = platform::protect_secret("secret-token");
    fs::permissions(dir.key(), fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
    std::string clear;
    EXPECT_FALSE(opens(stored, clear));
    EXPECT_EQ(platform::protect_secret("secret-token"), "");
}

TEST(SecretProtection, EmptySecretStaysEmpty) {
    KeyDir dir;
    EXPECT_EQ(platform::protect_secret(""), "");
    EXPECT_FALSE(fs::exists(dir.key()));
}
