#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/dirs.hpp"
#include "support/scoped_env.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

const char* const kVars[] = {"APPDATA", "LOCALAPPDATA", "USERPROFILE", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"};

// Runs `fn` with the working directory set to `dir`.
template <class F>
void in_directory(const fs::path& dir, F fn) {
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    fn();
    fs::current_path(old);
}

}  // namespace

TEST(Directories, FirstRuleThatAppliesWins) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;  // relative to the temp folder; others unset
        std::string data, log;                   // expected, relative to the temp folder
    };
    const Case cases[] = {
        {"both Windows variables",
         {{"APPDATA", "roam"}, {"LOCALAPPDATA", "local"}},
         "roam/Copperquill",
         "local/Copperquill"},
        {"only LOCALAPPDATA: data beside the crash log",
         {{"LOCALAPPDATA", "local"}},
         "local/Copperquill",
         "local/Copperquill"},
        {"only APPDATA", {{"APPDATA", "roam"}, {"XDG_STATE_HOME", "state"}}, "roam/Copperquill", "roam/Copperquill"},
        {"profile folder is a data rule only",
         {{"USERPROFILE", "prof"}, {"XDG_STATE_HOME", "state"}},
         "prof/.copperquill",
         "state/Copperquill"},
        {"XDG folders",
         {{"XDG_DATA_HOME", "xdata"}, {"XDG_STATE_HOME", "xstate"}, {"HOME", "home"}},
         "xdata/Copperquill",
         "xstate/Copperquill"},
        {"home defaults", {{"HOME", "home"}}, "home/.local/share/Copperquill", "home/.local/state/Copperquill"},
        {"Windows variables win over XDG",
         {{"APPDATA", "roam"}, {"XDG_DATA_HOME", "xdata"}},
         "roam/Copperquill",
         "roam/Copperquill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        ScopedEnv env;
        for (const char* v : kVars) env.set(v, std::nullopt);
        for (const auto& [k, v] : c.env) env.set(k, (tmp.path / v).string());
        EXPECT_EQ(data_dir(), tmp.path / c.data);
        EXPECT_EQ(log_dir(), tmp.path / c.log);
        EXPECT_TRUE(fs::is_directory(tmp.path / c.data));
        EXPECT_TRUE(fs::is_directory(tmp.path / c.log));
    }
}

TEST(Directories, EmptyWindowsVariableCountsAsSetAndGivesARelativeFolder) {
    TempDir tmp;
    ScopedEnv env;
    for (const char* v : kVars) env.set(v, std::nullopt);
    env.set("APPDATA", "");
    env.set("LOCALAPPDATA", (tmp.path / "local").string());
    in_directory(tmp.path, [&] {
        EXPECT_EQ(data_dir(), fs::path("Copperquill"));
        EXPECT_TRUE(fs::is_directory(tmp.path / "Copperquill"));
        EXPECT_EQ(log_dir(), tmp.path / "local" / "Copperquill");
    });
}

TEST(Directories, InvalidUtf8AndRelativeXdgValuesDoNotCount) {
    TempDir tmp;
    ScopedEnv env;
    for (const char* v : kVars) env.set(v, std::nullopt);
    env.set("APPDATA", (tmp.path / "bad\xff").string());
    env.set("LOCALAPPDATA", (tmp.path / "local").string());
    env.set("XDG_STATE_HOME", "relative/state");
    env.set("HOME", (tmp.path / "home").string());
    EXPECT_EQ(data_dir(), tmp.path / "local" / "Copperquill");
    env.set("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(log_dir(), tmp.path / "home" / ".local" / "state" / "Copperquill");
}

TEST(Directories, LogDirectoryFollowsTheEnvironmentOnEveryCall) {
    TempDir tmp;
    ScopedEnv env;
    env.set("LOCALAPPDATA", (tmp.path / "one").string());
    EXPECT_EQ(log_dir(), tmp.path / "one" / "Copperquill");
    env.set("LOCALAPPDATA", (tmp.path / "two").string());
    EXPECT_EQ(log_dir(), tmp.path / "two" / "Copperquill");
}

TEST(Directories, AFolderThatCannotBeCreatedIsStillReturned) {
    TempDir tmp;
    ScopedEnv env;
    write_file(tmp.path / "file", "x");
    env.set("APPDATA", (tmp.path / "file").string());
    EXPECT_EQ(data_dir(), tmp.path / "file" / "Copperquill");
}
