// The built program itself, started as a separate process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "api/test_server.hpp"

using namespace cq::test;
namespace fs = std::filesystem;

extern char** environ;

namespace {

class Program {
public:
    // Starts the program with `args`, with APPDATA and LOCALAPPDATA replaced.
    Program(const std::vector<std::string>& args, const fs::path& appdata, const fs::path& localappdata) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (v.rfind("APPDATA=", 0) == 0 || v.rfind("LOCALAPPDATA=", 0) == 0 ||
                v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env.push_back(v);
        }
        env.push_back("APPDATA=" + appdata.string());
        env.push_back("LOCALAPPDATA=" + localappdata.string());
        std::vector<std::string> argv = {COPPERQUILL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (auto& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        auto argp = pointers(argv), envp = pointers(env);

        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        if (posix_spawn(&pid_, argp[0], &fa, nullptr, argp.data(), envp.data()) != 0)
            throw std::runtime_error("cannot start the program");
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }

    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // The first line on standard output ("" when none comes in time).
    std::string first_line(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        std::string text;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text.substr(0, text.find('\n'));
    }

    // Waits for the exit code (-1 on a time-out or a signal).
    int wait(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string standard_error() {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(err_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

int headless_port(const std::string& line) {
    std::smatch m;
    static const std::regex pattern("Copperquill running in headless mode at http://127\\.0\\.0\\.1:(\\d+)");
    return std::regex_match(line, m, pattern) ? std::stoi(m[1]) : -1;
}

int free_port() {
    cq::HttpServer probe;
    probe.bind(0);
    return probe.port();
}

}  // namespace

TEST(Program, HeadlessServesAndASecondCopyLeavesTheStoreAlone) {
    TempDir tmp;
    Program first({"--headless", "--port", "0"}, tmp.path / "roam", tmp.path / "local");
    const int port = headless_port(first.first_line());
    ASSERT_GT(port, 0);

    Connection c(port);
    HttpReply page = c.request("GET", "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");

    const fs::path store = tmp.path / "roam" / "Copperquill" / "data.json";
    ASSERT_TRUE(fs::exists(store));
    const std::string before = read_file(store);
    const auto stamp = fs::last_write_time(store);

    Program second({"--server-only"}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(second.wait(), 0);
    EXPECT_EQ(second.standard_error(),
              "Copperquill is already running at http://127.0.0.1:" + std::to_string(port) + "\n");
    EXPECT_EQ(second.first_line(std::chrono::seconds(1)), "");
    EXPECT_EQ(read_file(store), before);
    EXPECT_EQ(fs::last_write_time(store), stamp);
    EXPECT_FALSE(fs::exists(store.parent_path() / "data.tmp"));

    // The first copy is still serving.
    EXPECT_EQ(Connection(port).request("GET", "/style.css").status, 200);
}

TEST(Program, PortValuesWithPlusOrLeadingZerosBindThatPort) {
    for (std::string prefix : {"+", "0"}) {
        SCOPED_TRACE(prefix);
        TempDir tmp;
        const int port = free_port();
        Program p({"--port", prefix + std::to_string(port), "--headless"}, tmp.path, tmp.path);
        EXPECT_EQ(headless_port(p.first_line()), port);
    }
}

TEST(Program, ATakenCustomPortEndsStartUpBeforeTheStoreIsTouched) {
    TempDir tmp;
    cq::HttpServer holder;
    ASSERT_FALSE(holder.bind(0));
    const std::string port = std::to_string(holder.port());

    Program p({"--headless", "--port", port}, tmp.path / "roam", tmp.path / "local");
    EXPECT_NE(p.wait(), 0);
    EXPECT_EQ(p.first_line(std::chrono::seconds(1)), "");
    const std::string log = read_file(tmp.path / "local" / "Copperquill" / "crash.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("\\[[-0-9: ]{19}\\] Could not bind to custom port " + port +
                                                 ": Address already in use\n")))
        << log;
    EXPECT_NE(p.standard_error().find("Copperquill Server Startup Error"), std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path / "roam" / "Copperquill" / "data.json"));
}
