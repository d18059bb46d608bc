#include <gtest/gtest.h>

#include "gst_engine/gstin.hpp"

namespace cq {
namespace {

struct GstinCase {
    const char* text;
    bool form;
    bool valid;
};

// Check characters worked by hand with the base-36 weighted sum.
TEST(Gstin, FormAndCheckCharacter) {
    const GstinCase cases[] = {
        {"27AAPFU0939F1ZV", true, true},    // a published example
        {"29AAGCB7383J1Z4", true, true},
        {"27AAPFU0939F1ZA", true, false},   // check character wrong
        {"27aapfu0939f1zv", false, false},  // lower case is not issued
        {"27AAPFU0939F1YV", false, false},  // fourteenth character is not Z
        {"27AAPFU0939F0ZV", false, false},  // entity code 0
        {"2AAAPFU0939F1ZV", false, false},  // state code not two digits
        {"27AAPF10939F1ZV", false, false},  // PAN letters
        {"27AAPFU0939F1Z", false, false},   // fourteen characters
        {"URP", false, false},
        {"AAPFU0939F", false, false},       // a PAN alone
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(has_gstin_form(c.text), c.form);
        EXPECT_EQ(is_valid_gstin(c.text), c.valid);
    }
    EXPECT_EQ(gstin_check_character("27AAPFU0939F1Z"), 'V');
    EXPECT_EQ(gstin_check_character("27AAPFU0939F1"), '\0');
    EXPECT_EQ(gstin_check_character("27AAPFU0939F-Z"), '\0');
}

}  // namespace
}  // namespace cq
