#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "updater/file_digest.hpp"

namespace cq {
namespace {

constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(FileDigest, IsSha256OfTheFileBytes) {
    EXPECT_EQ(sha256_hex("abc"), kAbc);
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const auto file = std::filesystem::temp_directory_path() / "cq-digest-test.bin";
    std::string big(200 * 1024, 'q');  // several read blocks
    std::ofstream(file, std::ios::binary) << big;
    EXPECT_EQ(sha256_file(file), sha256_hex(big));
    std::filesystem::remove(file);
    EXPECT_EQ(sha256_file(file), std::nullopt);
}

TEST(FileDigest, MatchIgnoresCaseButNeedsAnExpectedDigest) {
    const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
    EXPECT_TRUE(digests_match(kAbc, upper));
    EXPECT_TRUE(digests_match(kAbc, kAbc));
    EXPECT_FALSE(digests_match(kAbc, ""));
    EXPECT_FALSE(digests_match("", ""));
    EXPECT_FALSE(digests_match(kAbc, std::string(kAbc).substr(0, 63)));
    EXPECT_FALSE(digests_match(kAbc, std::string(kAbc).replace(0, 1, "c")));
}

}  // namespace
}  // namespace cq
