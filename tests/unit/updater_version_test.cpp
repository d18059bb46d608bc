#include <gtest/gtest.h>

#include "updater/update_check.hpp"

namespace cq {
namespace {

TEST(VersionNumbers, KeepsOnlyUnsignedDecimalPieces) {
    struct Case {
        const char* text;
        std::vector<std::uint64_t> numbers;
    };
    const Case cases[] = {
        {"1.1.0", {1, 1, 0}},
        {"  1.2.0\t\n", {1, 2, 0}},
        {"v1.2", {1, 2}},
        {"vvv3", {3}},
        {"V1.2", {2}},  // only lower-case "v" is a prefix
        {"1.x.2", {1, 2}},
        {"1..2.", {1, 2}},
        {"+1.+2", {1, 2}},
        {"++1.+.-2.2", {2}},
        {"1.2-beta.3", {1, 3}},
        {"18446744073709551615.1", {18446744073709551615ull, 1}},
        {"18446744073709551616.1", {1}},  // too large for a number: dropped
        {"1. 2", {1}},                    // inner spaces are not trimmed
        {"", {}},
        {"v", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(version_numbers(c.text), c.numbers) << '"' << c.text << '"';
}

TEST(VersionComparison, NewerOnlyWhenNumbersAreGreater) {
    struct Case {
        const char* candidate;
        bool newer;
    };
    const Case cases[] = {
        {"1.1.0", false},   {"v1.1.0", false}, {" 1.1.0 ", false}, {"vv1.1.0", false}, {"1.1.0.1", true},
        {"1.2", true},      {"1.1", false},    {"1.0.9", false},   {"1.x.2", true},    {"2", true},
        {"1", false},       {"1.1.0.0", true}, {"1.10.0", true},   {"0.9.9.9", false}, {"", false},
        {"garbage", false}, {"1.1.+1", true},  {"1.1.-1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.candidate, "1.1.0"), c.newer) << '"' << c.candidate << '"';
}

}  // namespace
}  // namespace cq
