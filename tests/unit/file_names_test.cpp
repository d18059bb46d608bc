// The one rule for names of files the program makes from what a user typed.
#include <gtest/gtest.h>

#include "platform/file_names.hpp"

namespace cq::platform {
namespace {

TEST(FileNames, WindowsDeviceNamesAndTrailingDotsAndSpaces) {
    const struct {
        const char* name;
        bool device;
        const char* portable;
    } cases[] = {
        // Each device, alone and in another case.
        {"CON", true, "CON_"},
        {"prn", true, "prn_"},
        {"Aux", true, "Aux_"},
        {"nUl", true, "nUl_"},
        {"COM1", true, "COM1_"},
        {"com9", true, "com9_"},
        {"COM0", true, "COM0_"},
        {"LPT1", true, "LPT1_"},
        {"lpt5", true, "lpt5_"},
        {"COM\xC2\xB9", true, "COM\xC2\xB9_"},  // COM¹
        {"lpt\xC2\xB3", true, "lpt\xC2\xB3_"},  // LPT³
        {"CONIN$", true, "CONIN$_"},
        {"conout$.txt", true, "conout$_.txt"},
        // Before an extension, one or several; with the spaces Windows drops.
        {"con.pdf", true, "con_.pdf"},
        {"NUL.tar.gz", true, "NUL_.tar.gz"},
        {"Com1 .txt", true, "Com1 _.txt"},
        {"aux  ", true, "aux_"},
        {"prn.", true, "prn_"},
        // Not devices: longer, shorter, another number, a device later in the name.
        {"CONSOLE.pdf", false, "CONSOLE.pdf"},
        {"CO.pdf", false, "CO.pdf"},
        {"COM10", false, "COM10"},
        {"COM", false, "COM"},
        {"LPTA.txt", false, "LPTA.txt"},
        {"COM\xC2\xB4", false, "COM\xC2\xB4"},  // ´, not a superscript digit
        {"my.con", false, "my.con"},
        {"Invoice-NUL.pdf", false, "Invoice-NUL.pdf"},
        // Trailing dots and spaces go; leading ones stay.
        {"INV-0001.", false, "INV-0001"},
        {"INV-0001 . .", false, "INV-0001"},
        {"report.pdf ", false, "report.pdf"},
        {".hidden", false, ".hidden"},
        {"...", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_device_name(c.name), c.device);
        const std::string portable = portable_file_name(c.name);
        EXPECT_EQ(portable, c.portable);
        EXPECT_FALSE(is_device_name(portable));
        EXPECT_EQ(portable_file_name(portable), portable) << "the rule holds for its own result";
    }
}

}  // namespace
}  // namespace cq::platform
