#include <gtest/gtest.h>

#include <set>

#include "gst_engine/uqc.hpp"

namespace cq {
namespace {

TEST(Uqc, TypedUnitsMapToTheirCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"Nos", "NOS"},    {"nos.", "NOS"},  {"No.", "NOS"},     {"PCS", "PCS"},    {"pieces", "PCS"},
        {"kg", "KGS"},     {"Kgs", "KGS"},   {"Quintal", "QTL"}, {"qtl", "QTL"},    {"Ltr", "LTR"},
        {"litres", "LTR"}, {"ml", "MLT"},    {"Mtr", "MTR"},     {"metres", "MTR"}, {"Box", "BOX"},
        {"Set", "SET"},    {"dozen", "DOZ"}, {"sq ft", "SQF"},   {"Pairs", "PRS"},  {"gm", "GMS"},
        {"tonne", "TON"},  {"MT", "MTS"},    {"Hrs", "OTH"},     {"", "OTH"},       {"widgets", "OTH"},
    };
    for (auto [typed, code] : cases) EXPECT_EQ(uqc_of(typed), code) << typed;
}

TEST(Uqc, ListHasUniqueThreeLetterCodes) {
    std::set<std::string_view> seen;
    for (const UqcUnit& u : uqc_units()) {
        EXPECT_EQ(u.code.size(), 3u) << u.code;
        EXPECT_TRUE(seen.insert(u.code).second) << u.code;
        EXPECT_EQ(uqc_of(u.code), u.code);
    }
    EXPECT_TRUE(seen.count("OTH"));
}

}  // namespace
}  // namespace cq
