// The connection token as the built program hands it out: in the headless
// address line, in the note a second start reads (this user's alone), and to
// the browser a second start opens, never on its command line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include "api/test_server.hpp"
#include "support/program.hpp"

using namespace cq::test;
namespace fs = std::filesystem;

namespace {

unsigned mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
}

// Runs `request` on a connection made as the user nobody (uid 65534), as
// another user's program on the machine would; answers the status line's code
// (0 when no answer came).
int status_as_another_user(int port, const std::string& request) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        int status = 0;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            try {
                Connection c(port);
                c.without_token();
                c.send_raw(request);
                status = c.read_reply().status;
            } catch (...) {
                status = 0;
            }
        }
        [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &status, sizeof status);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    int status = -1;
    if (::read(pipe_fds[0], &status, sizeof status) != sizeof status) status = -1;
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    return status;
}

}  // namespace

TEST(ProgramToken, EachStartPrintsItsAddressWithANewToken) {
    TempDir tmp;
    std::string tokens[2];
    for (std::string& token : tokens) {
        Program p({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
        const std::string line = p.first_line();
        EXPECT_TRUE(std::regex_match(
            line,
            std::regex("Copperquill running in headless mode at http://127\\.0\\.0\\.1:\\d+/\\?token=[0-9a-f]{64}")))
            << line;
        const HeadlessAddress address = headless_address(line);
        ASSERT_GT(address.port, 0);
        token = address.token;
        // The line's token is what lets a program other than a browser in.
        EXPECT_EQ(Connection(address.port).request("GET", "/api/profile").status, 200);
        Connection without(address.port);
        EXPECT_EQ(without.without_token().request("GET", "/api/profile").status, 401);
        // And the address itself, opened as it is printed, lets a browser in.
        const HttpReply landing = without.request("GET", address.url.substr(address.url.find('/', 7)));
        EXPECT_EQ(landing.status, 200);
        EXPECT_EQ(landing.header("Set-Cookie"),
                  "copperquill-" + std::to_string(address.port) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
        p.kill_now();
    }
    EXPECT_NE(tokens[0], tokens[1]);
}

TEST(ProgramToken, TheNoteForASecondStartIsThisUsersAloneAndOtherUsersGetNothingIn) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const HeadlessAddress address = headless_address(first.first_line());
    ASSERT_GT(address.port, 0);
    const fs::path folder = tmp.path / "roam" / "Copperquill";
    const fs::path note = folder / "copperquill.lock";
    EXPECT_EQ(read_file(note), std::to_string(address.port) + "\n" + address.token + "\n");
    EXPECT_EQ(mode_of(note), 0600u);

    if (::geteuid() != 0) GTEST_SKIP() << "another user's requests need a start as root to be made";
    // The folders are the test's own, open to look into: only the modes keep others out.
    fs::permissions(tmp.path, fs::perms::all);
    fs::permissions(tmp.path / "roam", fs::perms::all);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                fs::perms::group_read | fs::perms::others_read);
    const std::string store_before = read_file(folder / "data.json");
    const std::string host = "Host: 127.0.0.1:" + std::to_string(address.port) + "\r\n";
    const std::string restore = R"({"name":"data-2026-03-04.json"})";
    EXPECT_EQ(status_as_another_user(address.port, "GET /api/backup HTTP/1.1\r\n" + host + "\r\n"), 401);
    EXPECT_EQ(status_as_another_user(address.port, "POST /api/backups/restore HTTP/1.1\r\n" + host +
                                                       "Content-Length: " + std::to_string(restore.size()) +
                                                       "\r\n\r\n" + restore),
              401);
    EXPECT_EQ(read_file(folder / "data.json"), store_before);
    // Nor can that user read the token from the note.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        char readable = 'n';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0 && std::ifstream(note).good()) readable = 'y';
        [[maybe_unused]] const ssize_t n = ::write(pipe_fds[1], &readable, 1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char readable = '?';
    EXPECT_EQ(::read(pipe_fds[0], &readable, 1), 1);
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(readable, 'n');
}

TEST(ProgramToken, ASecondStartOpensTheRunningCopyWithItsTokenWithoutPuttingItOnACommandLine) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const HeadlessAddress address = headless_address(first.first_line());
    ASSERT_GT(address.port, 0);

    // The browser the second start opens: a stand-in that notes what it was given.
    const fs::path bin = tmp.path / "bin", opened = tmp.path / "opened.txt";
    fs::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nprintf '%s' \"$*\" > '" << opened.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const fs::path cache = tmp.path / "cache";
    EnvChanges env = no_display();
    env.emplace_back("PATH", bin.string() + ":" + cq::platform::env("PATH").value_or("/usr/bin:/bin"));
    env.emplace_back("XDG_CACHE_HOME", cache.string());
    Program second({}, tmp.path / "roam", tmp.path / "local", env);
    EXPECT_EQ(second.wait(), 0) << second.standard_error();
    for (int i = 0; i < 100 && !fs::exists(opened); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string argument = read_file(opened);
    ASSERT_FALSE(argument.empty()) << "the browser was not started";
    EXPECT_EQ(argument.find(address.token), std::string::npos) << "the token went on a command line: " << argument;
    const fs::path page = argument;
    EXPECT_EQ(page.parent_path(), cache / "Copperquill");
    EXPECT_EQ(mode_of(page), 0600u);
    EXPECT_EQ(mode_of(page.parent_path()), 0700u);
    const std::string text = read_file(page);
    EXPECT_NE(text.find("<meta http-equiv=\"refresh\" content=\"0;url=" + address.url + "\">"), std::string::npos)
        << text;
}
