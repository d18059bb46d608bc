// Linux implementation of the platform layer (everything but the message box
// and the window, which live in desktop.cpp, and secret protection, which
// lives in secret.cpp).
#include "platform/platform.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/utf8.hpp"

namespace cq::platform {
namespace fs = std::filesystem;

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::FILE* open_file(const fs::path& file, const char* mode) {
    std::string with_binary(mode);
    if (with_binary.find('b') == std::string::npos) with_binary += 'b';
    return std::fopen(file.c_str(), with_binary.c_str());
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    std::string text(value);
    if (!valid_utf8(text)) return std::nullopt;
    return text;
}

void set_env(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
}

fs::path temp_dir() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);  // $TMPDIR, else /tmp
    return ec ? fs::path("/tmp") : dir;
}

fs::path home_dir() {
    if (auto home = env("HOME"); home && !home->empty()) return *home;
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
    return {};
}

fs::path documents_dir() {
    const fs::path home = home_dir();
    return home.empty() ? home : home / "Documents";
}

std::string local_time_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[128];
    std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::error_code replace_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return std::error_code(errno, std::generic_category());
    return {};
}

bool append_to_file(const fs::path& file, std::string_view bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // O_APPEND makes each write land at the end as one piece.
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    return written == static_cast<ssize_t>(bytes.size());
}

namespace {

void close_from(int first, int skip) {
    // Every descriptor but stdio and `skip`: a started browser must not keep our
    // listening socket or connections alive.
    auto close_range = [](unsigned lo, unsigned hi) {
        if (lo > hi) return;
#ifdef SYS_close_range
        if (::syscall(SYS_close_range, lo, hi, 0) == 0) return;
#endif
        long max = ::sysconf(_SC_OPEN_MAX);
        if (max < 0 || max > 65536) max = 65536;
        for (long fd = lo; fd <= static_cast<long>(hi) && fd < max; ++fd) ::close(static_cast<int>(fd));
    };
    close_range(static_cast<unsigned>(first), static_cast<unsigned>(skip - 1));
    close_range(static_cast<unsigned>(skip + 1), UINT_MAX);
}

}  // namespace

bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // Everything the children need is prepared before fork: after it only
    // async-signal-safe calls are made.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so an empty read means the program started.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return false;

    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
        int report_fd = ::fcntl(report[1], F_DUPFD_CLOEXEC, 3);  // keep it clear of stdio
        if (report_fd < 0) ::_exit(127);
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
        }
        close_from(3, report_fd);
        ::execvp(args[0], args.data());
        int err = errno;
        [[maybe_unused]] ssize_t n = ::write(report_fd, &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int err = 0;
    ssize_t n;
    do {
        n = ::read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n > 0) {
        errno = err;  // why exec failed, for the caller's message
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool connect_standard_output() { return true; }

bool open_in_browser(const std::string& url) { return spawn_detached({"xdg-open", url}); }

}  // namespace cq::platform
