// The built program started in its window on a private X server, and looked at
// from outside the way a window manager sees it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>

#include "support/desktop.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace cq::desktop_test;
namespace fs = std::filesystem;

constexpr const char* expected_title =
    "Copperquill \u2014 Professional Windows GST Invoicing & Billing Software (v1.1.0)";

int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
        port = ntohs(a.sin_port);
    }
    ::close(s);
    return port;
}

// The program with its data and logs in `home`, standard output and error
// captured. `env` adds or (with an empty value) removes variables.
class Program {
public:
    Program(const fs::path& home, const std::vector<std::string>& args,
            const std::vector<std::pair<std::string, std::string>>& env) {
        std::vector<std::string> vars;
        auto overridden = [&](const std::string& entry) {
            for (const auto& [name, value] : env) {
                if (entry.rfind(name + "=", 0) == 0) return true;
            }
            return entry.rfind("APPDATA=", 0) == 0 || entry.rfind("LOCALAPPDATA=", 0) == 0;
        };
        for (char** e = environ; *e != nullptr; ++e) {
            if (!overridden(*e)) vars.emplace_back(*e);
        }
        vars.push_back("APPDATA=" + (home / "roaming").string());
        vars.push_back("LOCALAPPDATA=" + (home / "local").string());
        for (const auto& [name, value] : env) {
            if (!value.empty()) vars.push_back(name + "=" + value);
        }
        std::vector<std::string> argv{COPPERQUILL_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (auto& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        auto argp = pointers(argv);
        auto envp = pointers(vars);
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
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
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running() const {
        siginfo_t info{};
        return pid_ > 0 && ::waitid(P_PID, pid_, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // The exit code; -1 for a time-out or a signal.
    int wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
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

    // Everything written so far (call after the program ended).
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
    int out_ = -1;
    int err_ = -1;
};

// A plain X client of the private display.
class XClient {
public:
    XClient() : display_(XOpenDisplay(nullptr)) {
        // A window that goes away between two requests is an answer, not a
        // reason for Xlib to end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    // A top-level window whose _NET_WM_NAME is `title`.
    std::optional<Window> find(const std::string& title) {
        Window root_out = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<Window> found;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_out, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                if (name_of(children[i]) == title) found = children[i];
            }
            XFree(children);
        }
        return found;
    }

    XWindowAttributes attributes(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        return a;
    }

    XSizeHints size_hints(Window w) {
        XSizeHints hints{};
        long supplied = 0;
        if (!XGetWMNormalHints(display_, w, &hints, &supplied)) hints.flags = 0;
        return hints;
    }

    // How many different colours the on-screen part of `w` shows.
    std::size_t colours(Window w) {
        const XWindowAttributes a = attributes(w);
        const int width = std::min(a.width, WidthOfScreen(a.screen) - a.x);
        const int height = std::min(a.height, HeightOfScreen(a.screen) - a.y);
        std::set<unsigned long> seen;
        if (width <= 0 || height <= 0) return 0;
        XImage* image = XGetImage(display_, w, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        for (int y = 0; y < height; y += 3) {
            for (int x = 0; x < width; x += 3) seen.insert(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return seen.size();
    }

    // What a window manager sends when the user clicks the close button.
    void request_close(Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, w, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    std::string name_of(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display_, "UTF8_STRING", False), &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            name.assign(reinterpret_cast<const char*>(data), items);
        }
        if (data != nullptr) XFree(data);
        return name;
    }

    Display* display_;
};

bool wait_for(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return true;
}

class ProgramWindow : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        if (!use_private_display()) GTEST_SKIP() << "Xvfb is not installed";
    }
};

// Sizes are logical pixels: at display scale 2 the window has twice as many
// physical pixels each way, and so has its minimum.
TEST_P(ProgramWindow, ShowsTheFrontEndAtItsSizeAndEndsWithCodeZeroOnClose) {
    const int scale = GetParam();
    TempDir home;
    XClient x;
    ASSERT_TRUE(x.connected());
    Program program(home.path, {"--port", std::to_string(free_port())},
                    {{"GDK_SCALE", std::to_string(scale)}, {"WAYLAND_DISPLAY", ""}});

    std::optional<Window> window;
    ASSERT_TRUE(wait_for([&] { return (window = x.find(expected_title)).has_value() || !program.running(); }, 120));
    ASSERT_TRUE(window) << "the program ended: " << program.standard_error();
    ASSERT_TRUE(wait_for([&] { return x.attributes(*window).map_state == IsViewable; }, 20));
    const XWindowAttributes a = x.attributes(*window);
    EXPECT_EQ(a.width, 1280 * scale);
    EXPECT_EQ(a.height, 840 * scale);
    const XSizeHints hints = x.size_hints(*window);
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1024 * scale);
    EXPECT_EQ(hints.min_height, 700 * scale);
    EXPECT_FALSE(hints.flags & PMaxSize);

    // The front end is drawn: text on a background, not one flat colour.
    EXPECT_TRUE(wait_for([&] { return x.colours(*window) > 2; }, 120)) << x.colours(*window) << " colours";
    EXPECT_TRUE(fs::is_directory(home.path / "local" / "Copperquill" / "EBWebView"));

    x.request_close(*window);
    EXPECT_EQ(program.wait(20), 0);
    EXPECT_EQ(program.standard_output(), "");
    const std::string store = read_file(home.path / "roaming" / "Copperquill" / "data.json");
    EXPECT_TRUE(nlohmann::json::accept(store)) << store;
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, ProgramWindow, ::testing::Values(1, 2));

TEST(ProgramWithoutDisplay, EndsWithTheWindowError) {
    TempDir home;
    Program program(home.path, {"--port", std::to_string(free_port())},
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    const int code = program.wait(30);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "still running or killed";
    const std::string log = read_file(home.path / "local" / "Copperquill" / "crash.log");
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Failed to create window: )"
                                                 R"(Cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set\n)")))
        << log;
    EXPECT_NE(program.standard_error().find("Copperquill Window Error"), std::string::npos);
}

}  // namespace
