// The built program started as a separate process, with its own data and
// log folders, its output readable by the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace cq::test {

class Program {
public:
    // Starts the program with `args`, with APPDATA and LOCALAPPDATA replaced.
    Program(const std::vector<std::string>& args, const std::filesystem::path& appdata, const std::filesystem::path& localappdata) {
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

inline int headless_port(const std::string& line) {
    std::smatch m;
    static const std::regex pattern("Copperquill running in headless mode at http://127\\.0\\.0\\.1:(\\d+)");
    return std::regex_match(line, m, pattern) ? std::stoi(m[1]) : -1;
}

}  // namespace cq::test
