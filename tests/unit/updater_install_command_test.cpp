#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.hpp"
#include "updater/install.hpp"

namespace cq {
namespace {

using test::ScopedEnv;

TEST(InstallCommand, IsThePiecesInOrderWithNothingBetween) {
    const std::string package = R"(C:\Users\Asha Rao\AppData\Local\Copperquill\updates\Copperquill-Setup-1.2.0.msi)";
    const std::string exe = R"(C:\Program Files\Copperquill\copperquill.exe)";
    const std::string line = install_command(package, exe);

    const std::string pieces[] = {
        "timeout /t 2 /nobreak > nul & msiexec.exe /i ",
        "\"" + package + "\"",
        " /qn /norestart & timeout /t 1 /nobreak > nul & start ",
        "\"\" ",
        "\"" + exe + "\"",
    };
    std::size_t at = 0;
    for (const auto& piece : pieces) {
        ASSERT_EQ(line.compare(at, piece.size(), piece), 0) << "piece \"" << piece << "\" at " << at << " in: " << line;
        at += piece.size();
    }
    EXPECT_EQ(at, line.size()) << "trailing text in: " << line;
}

TEST(InstallCommand, PassesPathsWithSpacesAndSymbolsUnchanged) {
    const std::string line = install_command("D:\\a b\\R&D %x%\\p.msi", "E:\\x y\\c.exe");
    EXPECT_EQ(line,
              "timeout /t 2 /nobreak > nul & msiexec.exe /i \"D:\\a b\\R&D %x%\\p.msi\" /qn /norestart & "
              "timeout /t 1 /nobreak > nul & start \"\" \"E:\\x y\\c.exe\"");
}

// Where pkexec is missing the user is told what to type.
TEST(DebInstall, TheCommandToTypeQuotesThePath) {
    const struct {
        const char* path;
        const char* line;
    } cases[] = {
        {"/home/asha/copperquill_1.2.0_amd64.deb", "sudo apt-get install '/home/asha/copperquill_1.2.0_amd64.deb'"},
        {"/tmp/a b/$HOME/x.deb", "sudo apt-get install '/tmp/a b/$HOME/x.deb'"},
        {"/tmp/it's.deb", "sudo apt-get install '/tmp/it'\\''s.deb'"},
    };
    for (const auto& c : cases) EXPECT_EQ(deb_install_by_hand(c.path), c.line) << c.path;
}

// The per-user installer's folder, found from the user's environment.
TEST(InstalledExePath, IsThePerUserProgramsFolder) {
    struct Case {
        const char* local;
        const char* profile;
        const char* expected;
    };
    const Case cases[] = {
        {"C:\\Users\\Asha\\AppData\\Local", "C:\\Users\\Asha",
         "C:\\Users\\Asha\\AppData\\Local\\Programs\\Copperquill\\copperquill.exe"},
        {nullptr, "D:\\Profiles\\Ravi", "D:\\Profiles\\Ravi\\AppData\\Local\\Programs\\Copperquill\\copperquill.exe"},
        {"", "D:\\Profiles\\Ravi", "D:\\Profiles\\Ravi\\AppData\\Local\\Programs\\Copperquill\\copperquill.exe"},
        {nullptr, nullptr, "%LOCALAPPDATA%\\Programs\\Copperquill\\copperquill.exe"},
    };
    for (const Case& c : cases) {
        ScopedEnv local("LOCALAPPDATA", c.local);
        ScopedEnv profile("USERPROFILE", c.profile);
        EXPECT_EQ(installed_exe_path(), c.expected) << (c.local ? c.local : "(unset)");
    }
}

}  // namespace
}  // namespace cq
