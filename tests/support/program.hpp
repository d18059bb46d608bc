// The built program started as a separate process, with its own data and
// log folders, its output readable by the test.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/access.hpp"

extern char** environ;

namespace cq::test {

// Waits until the fold a running program started beside its saves is done
// (the day's first save starts one: the folding journal beside the journal
// goes when the new store file and journal are in place); false when it is
// still there after `timeout`.
inline bool wait_for_fold_done(const std::filesystem::path& journal,
                               std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::filesystem::path folding = journal;
    folding += ".folding";
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::error_code ec;
    while (std::filesystem::exists(folding, ec)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Variables set for the program; an empty value removes the variable.
using EnvChanges = std::vector<std::pair<std::string, std::string>>;

// Headless by default: no display reaches the program.
inline EnvChanges no_display() { return {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}; }

class Program {
public:
    // Starts the program with `args`, with APPDATA and LOCALAPPDATA replaced
    // and `env` applied to the rest of this process's environment; `binary`
    // another build of it (the benchmark compares one with another).
    Program(const std::vector<std::string>& args, const std::filesystem::path& appdata,
            const std::filesystem::path& localappdata, const EnvChanges& env = no_display(),
            const std::string& binary = COPPERQUILL_BINARY) {
        EnvChanges changes = env;
        changes.emplace_back("APPDATA", appdata.string());
        changes.emplace_back("LOCALAPPDATA", localappdata.string());
        std::vector<std::string> vars;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& [name, value] : changes) replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced) vars.push_back(entry);
        }
        for (const auto& [name, value] : changes) {
            if (!value.empty()) vars.push_back(name + "=" + value);
        }
        std::vector<std::string> argv = {binary};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (auto& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        auto argp = pointers(argv), envp = pointers(vars);

        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        const int spawned = posix_spawn(&pid_, argp[0], &fa, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (spawned != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start the program");
        }
    }

    ~Program() {
        kill_now();
        ::close(out_);
        ::close(err_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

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

    bool running() const {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Ends the program at once, as a power cut or a killed task would.
    void kill_now() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Waits for the exit code (-1 on a time-out or a signal).
    int wait(std::chrono::seconds timeout = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    pid_t pid() const { return pid_; }  // -1 once it has ended

    // What the program has written so far; all of it once it has ended.
    std::string standard_output() const { return drain(out_); }
    std::string standard_error() const { return drain(err_); }

private:
    static std::string drain(int fd) {
        std::string text;
        char buf[4096];
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        return text;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
};

// What the headless start prints: "Copperquill running in headless mode at
// http://127.0.0.1:PORT/?token=TOKEN".
struct HeadlessAddress {
    int port = -1;      // -1 when the line is not the address line
    std::string token;  // the connection token
    std::string url;    // the whole address, as a user copies it into a browser
};

// Reads the address line; the token is remembered for the port, so the
// test's requests to it carry it (support/access.hpp).
inline HeadlessAddress headless_address(const std::string& line) {
    std::smatch m;
    static const std::regex pattern(
        "Copperquill running in headless mode at (http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]+))");
    HeadlessAddress address;
    if (!std::regex_match(line, m, pattern)) return address;
    address.port = std::stoi(m[2]);
    address.token = m[3];
    address.url = m[1];
    remember_token(address.port, address.token);
    return address;
}

// The port of the address line (-1 when it is none), its token remembered.
inline int headless_port(const std::string& line) { return headless_address(line).port; }

// A loopback port nothing listens on at the moment of asking.
inline int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

}  // namespace cq::test
