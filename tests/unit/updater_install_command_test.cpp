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
        ASSERT_EQ(line.compare(at, piece.size(), piece), 0) << "piece \"" << piece << "\" at " << at
                                                            << " in: " << line;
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

TEST(InstalledExePath, FollowsProgramFilesOrFallsBack) {
    {
        ScopedEnv env("ProgramFiles", "D:\\Apps");
        EXPECT_EQ(installed_exe_path(), "D:\\Apps\\Copperquill\\copperquill.exe");
    }
    {
        ScopedEnv env("ProgramFiles", nullptr);
        EXPECT_EQ(installed_exe_path(), "C:\\Program Files\\Copperquill\\copperquill.exe");
    }
}

}  // namespace
}  // namespace cq
