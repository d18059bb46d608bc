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
        {"27AAPFU0939F1ZV", true, true},  // a published example
        {"29AAGCB7383J1Z4", true, true},
        {"27AAPFU0939F1ZA", true, false},   // check character wrong
        {"27aapfu0939f1zv", false, false},  // lower case is not issued
        {"27AAPFU0939F1YV", false, false},  // fourteenth character is not Z
        {"27AAPFU0939F0ZV", false, false},  // entity code 0
        {"2AAAPFU0939F1ZV", false, false},  // state code not two digits
        {"27AAPF10939F1ZV", false, false},  // PAN letters
        {"27AAPFU0939F1Z", false, false},   // fourteen characters
        {"URP", false, false},
        {"AAPFU0939F", false, false},  // a PAN alone
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(has_gstin_form(c.text), c.form);
        EXPECT_EQ(is_valid_gstin(c.text), c.valid);
    }
    EXPECT_EQ(gstin_check_character("27AAPFU0939F1Z"), 'V');
    EXPECT_EQ(gstin_check_character("29AABCB1234C1Z"), 'A');
    EXPECT_EQ(gstin_check_character("27AAPFU0939F1"), '\0');
    EXPECT_EQ(gstin_check_character("27AAPFU0939F-Z"), '\0');
}

// What the user is told, one case per way a GSTIN goes wrong.
TEST(Gstin, ProblemSaysWhatIsWrong) {
    const struct {
        const char* text;
        const char* problem;  // after "GSTIN <text> is not valid: "; null when valid
    } cases[] = {
        {"27AAPFU0939F1ZV", nullptr},
        {"", nullptr},  // an unregistered party
        {"27AAPFU0939F1ZA", "its check character should be V"},
        {"29AABCB1234C1Z5", "its check character should be A"},
        {"27AAPFU0939F1Z", "it has 14 characters, not 15"},
        {"27AAPFU0939F1ZVX", "it has 16 characters, not 15"},
        {"27aapfu0939f1zv", "it must be written in capital letters"},
        {"27AAPFU0939F-ZV", "it may hold only letters and digits, not '-'"},
        {"00AAPFU0939F1ZV", "it should start with a state code (01-38, 97 or 99)"},
        {"39AAPFU0939F1ZV", "it should start with a state code (01-38, 97 or 99)"},
        {"AAAAPFU0939F1ZV", "it should start with a state code (01-38, 97 or 99)"},
        {"27AAPF10939F1ZV", "characters 3 to 12 should be a PAN (five letters, four digits, a letter)"},
        {"27AAPFU0939FFZH", nullptr},  // an entity code may be a letter
        {"27AAPFU0939FFZV", "its check character should be H"},
        {"27AAPFU0939F0ZV", "its 13th character should be 1-9 or A-Z"},
        {"27AAPFU0939F1YV", "its 14th character should be Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto problem = gstin_problem(c.text);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem.has_value()) << *problem;
        } else {
            ASSERT_TRUE(problem.has_value());
            EXPECT_EQ(*problem, "GSTIN " + std::string(c.text) + " is not valid: " + c.problem);
        }
    }
    EXPECT_TRUE(is_gstin_state_code("97"));
    EXPECT_TRUE(is_gstin_state_code("38"));
    EXPECT_FALSE(is_gstin_state_code("96"));  // other countries: no GSTIN
}

}  // namespace
}  // namespace cq
