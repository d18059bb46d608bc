#include <sys/stat.h>

#include <future>

#include "api/updater_fixture.hpp"
#include "platform/platform_name.hpp"

namespace cq::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::string kPackage = sample_package();

// These tests put a recording stand-in for the installer's first program on
// PATH: "cmd.exe" where the package is an MSI, "pkexec" (started by the real
// /bin/sh) where it is a Debian package. On Windows the real command shell
// would be found whatever PATH says, and would run msiexec and start the
// program.
#define SKIP_WITHOUT_FAKE_SHELL()    \
    if (platform::name == "Windows") \
    GTEST_SKIP() << "needs a recording cmd.exe on PATH; Windows would start its own command shell"

class UpdaterInstall : public UpdaterFixture {
protected:
    // Puts a package on disk and records it as downloaded and verified.
    fs::path place_download(const std::string& state = "ready") {
        fs::create_directories(updates_dir());
        fs::permissions(updates_dir(), fs::perms::owner_all);  // as the download makes it
        const fs::path file = updates_dir() / installer_file_name("1.2.0");
        write_file(file, kPackage);
        status.write([&](UpdaterState& s) {
            s.info.state = state;
            s.info.downloaded_path = file.string();
            s.ready_version = "1.2.0";
            s.ready_digest = sha256_hex(kPackage);
        });
        return file;
    }

    // An executable "cmd.exe" or "pkexec" first on PATH that records its
    // arguments, one NUL-terminated argument each, in `recorded`.
    void install_fake_shell() {
        const fs::path script = bin.path() / (msi ? "cmd.exe" : "pkexec");
        std::ofstream(script) << "#!/bin/sh\n"
                              << "PATH=/usr/bin:/bin\n"
                              << "out='" << recorded.string() << "'\n"
                              << "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$out.tmp\"\n"
                              << "mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> recorded_args(std::chrono::milliseconds wait) {
        for (auto until = Clock::now() + wait; Clock::now() < until && !fs::exists(recorded);)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> args;
        const std::string text = read_file(recorded);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\0', at);
            args.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return args;
    }

    static constexpr bool msi = platform::package_format == platform::PackageFormat::msi;
    TempDir bin{"bin"};
    fs::path recorded = bin.path() / "args";
    ScopedEnv path_env{"PATH", bin.path().string()};
};

TEST_F(UpdaterInstall, RefusesWhenThereIsNothingSoundToInstall) {
    SKIP_WITHOUT_FAKE_SHELL();
    install_fake_shell();
    EXPECT_EQ(refusal(handle_updater_install), std::make_pair(500, std::string("No update installer downloaded yet.")));

    const fs::path file = place_download();
    write_file(file, kPackage + "x");
    const auto changed = refusal(handle_updater_install);
    EXPECT_EQ(changed.first, 500);
    EXPECT_NE(changed.second.find("checksum"), std::string::npos) << changed.second;

    fs::remove(file);
    EXPECT_EQ(refusal(handle_updater_install),
              std::make_pair(500, std::string("Downloaded update file not found on disk.")));

    EXPECT_TRUE(recorded_args(std::chrono::milliseconds(300)).empty());  // nothing was started
}

// Between the download and the install the folder was opened to other users:
// whatever the file holds now, it is not handed to the installer.
TEST_F(UpdaterInstall, RefusesAPackageInAFolderOthersCouldChange) {
    SKIP_WITHOUT_FAKE_SHELL();
    install_fake_shell();
    place_download();
    fs::permissions(updates_dir(), fs::perms::all);
    EXPECT_EQ(refusal(handle_updater_install),
              std::make_pair(500, std::string("Other users of this computer could change files in the update folder "
                                              "(other users may write in it); the update was not installed.")));
    EXPECT_TRUE(recorded_args(std::chrono::milliseconds(300)).empty());
}

TEST_F(UpdaterInstall, RunsTheSilentInstallThroughTheShellThenEnds) {
    SKIP_WITHOUT_FAKE_SHELL();
    install_fake_shell();
    const fs::path file = place_download("error");  // an earlier download still counts
    auto exited = std::make_shared<std::promise<int>>();
    status.exit_action = [exited](int code) { exited->set_value(code); };

    const auto started = Clock::now();
    const Response res = handle_updater_install(status, {});
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(json::parse(res.body),
              json::parse(R"({"success":true,"message":"Installing update silently and relaunching..."})"));

    ASSERT_NE(file.string().find(' '), std::string::npos);  // the path carries spaces
    if (msi) {
        const std::string expected_line = "timeout /t 2 /nobreak > nul & msiexec.exe /i \"" + file.string() +
                                          "\" /qn /norestart & timeout /t 1 /nobreak > nul & start \"\" \"" +
                                          *platform::env("LOCALAPPDATA") + "\\Programs\\Copperquill\\copperquill.exe\"";
        EXPECT_EQ(recorded_args(std::chrono::seconds(5)), (std::vector<std::string>{"/C", expected_line}));
    } else {
        EXPECT_EQ(recorded_args(std::chrono::seconds(5)),
                  (std::vector<std::string>{"apt-get", "install", "-y", file.string()}));
    }

    auto ended = exited->get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(ended.get(), 0);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(450));
}

TEST_F(UpdaterInstall, EndsTheProcessWithCodeZeroHalfASecondLater) {
    SKIP_WITHOUT_FAKE_SHELL();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    install_fake_shell();
    place_download();
    const auto started = Clock::now();
    EXPECT_EXIT(
        {
            handle_updater_install(status, {});
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    const auto took = Clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(450));
    EXPECT_LT(took, std::chrono::seconds(8));
}

TEST_F(UpdaterInstall, ReportsAShellThatCannotBeStarted) {
    SKIP_WITHOUT_FAKE_SHELL();
    const fs::path file = place_download();  // PATH holds no cmd.exe, no pkexec
    bool exit_called = false;
    status.exit_action = [&exit_called](int) { exit_called = true; };
    const auto [code, message] = refusal(handle_updater_install);
    EXPECT_EQ(code, 500);
    EXPECT_TRUE(message.starts_with("Failed to spawn updater command: ")) << message;
    EXPECT_GT(message.size(), std::string("Failed to spawn updater command: ").size());
    if (!msi)  // the user is told the command that does the same by hand
        EXPECT_TRUE(
            message.ends_with("Install the update from a terminal with: sudo apt-get install '" + file.string() + "'"))
            << message;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(exit_called);
}

TEST_F(UpdaterInstall, ToggleTakesOnlyABooleanEnabled) {
    EXPECT_EQ(call(handle_updater_toggle, R"({"enabled":false})"), json::parse(R"({"success":true})"));
    EXPECT_EQ(call(handle_updater_status)["auto_update_enabled"], false);

    struct Case {
        std::string body;
        const char* error;
    };
    const Case refused[] = {
        {R"({"enabled":"true"})", "Invalid payload"},
        {R"({})", "Invalid payload"},
        {R"({"enabled":null})", "Invalid payload"},
        {R"([true])", "Invalid payload"},
        {"enabled=true", "Invalid payload"},
        {"", "Invalid payload"},
        {"{\"enabled\":true,\"note\":\"\xc3\x28\"}", "stream did not contain valid UTF-8"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(refusal(handle_updater_toggle, c.body), std::make_pair(400, std::string(c.error))) << c.body;
    }
    EXPECT_EQ(call(handle_updater_status)["auto_update_enabled"], false);

    call(handle_updater_toggle, R"({"enabled":true,"extra":1})");
    EXPECT_EQ(call(handle_updater_status)["auto_update_enabled"], true);

    status.mark_poisoned();  // a broken status skips the change but still answers
    EXPECT_EQ(call(handle_updater_toggle, R"({"enabled":false})"), json::parse(R"({"success":true})"));
    const json shown = call(handle_updater_status);
    EXPECT_EQ(shown["message"], "Status unavailable");
    EXPECT_EQ(shown["auto_update_enabled"], true);
}

}  // namespace
}  // namespace cq::testing
