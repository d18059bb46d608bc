// Folders only this user can change, on Linux: POSIX modes, owners and
// symbolic links (the Windows rules have their own test under Wine).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

#include "platform/private_folder.hpp"
#include "support/scoped_env.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using platform::FolderCheck;

class PrivateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("cq-private-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    fs::path root;
};

TEST_F(PrivateFolder, ANewFolderIsMadeForTheUserAlone) {
    const mode_t old_mask = ::umask(0);  // a lax umask must not widen it
    const fs::path dir = root / "a" / "b" / "updates";
    const FolderCheck made = platform::make_private_folder(dir);
    ::umask(old_mask);
    EXPECT_EQ(made.outcome, FolderCheck::private_to_user) << made.problem;
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(platform::check_private_folder(dir).outcome, FolderCheck::private_to_user);
}

TEST_F(PrivateFolder, AFolderOthersCouldChangeIsNeverTaken) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        FolderCheck::Outcome outcome;
    };
    const Case cases[] = {
        {"an older folder readable by all",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0755);
         },
         FolderCheck::private_to_user},
        {"writable by the group",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0770);
         },
         FolderCheck::open_to_others},
        {"writable by all, sticky",
         [](const fs::path& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 01777);
         },
         FolderCheck::open_to_others},
        {"a symbolic link to a folder of ours",
         [this](const fs::path& d) {
             fs::create_directory(root / "real");
             ::chmod((root / "real").c_str(), 0700);
             fs::create_directory_symlink(root / "real", d);
         },
         FolderCheck::open_to_others},
        {"a file", [](const fs::path& d) { std::ofstream(d) << "x"; }, FolderCheck::unusable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / "updates";
        fs::remove_all(dir);
        fs::remove_all(root / "real");
        c.prepare(dir);
        const mode_t before = mode_of(dir);
        const FolderCheck made = platform::make_private_folder(dir);
        EXPECT_EQ(made.outcome, c.outcome) << made.problem;
        EXPECT_EQ(platform::check_private_folder(dir).outcome, c.outcome);
        if (c.outcome != FolderCheck::private_to_user) EXPECT_FALSE(made.problem.empty());
        EXPECT_EQ(mode_of(dir), before);  // refused, not quietly changed
    }
}

TEST_F(PrivateFolder, AFolderOfAnotherUserIsNeverTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user takes root";
    const fs::path dir = root / "updates";
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0700);
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    const FolderCheck made = platform::make_private_folder(dir);
    EXPECT_EQ(made.outcome, FolderCheck::open_to_others);
    EXPECT_EQ(made.problem, "it belongs to another user");
}

TEST_F(PrivateFolder, TheCacheFolderFollowsXdgElseHome) {
    {
        test::ScopedEnv env("XDG_CACHE_HOME", "/x/cache");
        EXPECT_EQ(platform::user_cache_dir(), fs::path("/x/cache"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/cache"}) {
        test::ScopedEnv env;
        env.set("XDG_CACHE_HOME", ignored ? std::optional<std::string>(ignored) : std::nullopt);
        env.set("HOME", "/home/u");
        EXPECT_EQ(platform::user_cache_dir(), fs::path("/home/u/.cache")) << (ignored ? ignored : "unset");
    }
}

}  // namespace
}  // namespace cq
