#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/platform.hpp"
#include "unit/store_fixtures.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

std::string wait_for_file(const fs::path& file) {
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(file)) {
            std::string text = read_file(file);
            if (!text.empty() && text.back() == '\n') return text;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

}  // namespace

TEST(SpawnDetached, StartsTheProgramWithoutOurDescriptorsOrAZombie) {
    TempDir tmp;
    // A descriptor without close-on-exec, like an accepted connection.
    const int inherited = 57;
    ASSERT_EQ(::dup2(STDIN_FILENO, inherited), inherited);
    const fs::path out = tmp.path / "out.txt";
    const std::string script =
        "exec 9>\"$0.tmp\"; ls /proc/self/fd >&9; readlink /proc/self/fd/2 >&9; mv \"$0.tmp\" \"$0\"";
    ASSERT_TRUE(platform::spawn_detached({"sh", "-c", script, out.string()}));
    const std::string text = wait_for_file(out);
    ::close(inherited);
    ASSERT_FALSE(text.empty());
    // Only stdio, the script's own 9 and the descriptor ls reads the folder with.
    std::istringstream fds(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(fds, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "/dev/null");  // standard error goes nowhere
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_NE(lines[i], std::to_string(inherited)) << text;
    // The intermediate child was reaped; the program itself is not our child.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(SpawnDetached, AProgramThatCannotStartIsReported) {
    EXPECT_FALSE(platform::spawn_detached({"/nonexistent/copperquill-helper"}));
    EXPECT_FALSE(platform::spawn_detached({}));
}
