// The built program started in its window on a private X server, and looked at
// from outside the way a window manager sees it.
#include <gtest/gtest.h>

#include "app_version.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>

#include "support/desktop.hpp"
#include "support/program.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace cq::desktop_test;
using cq::test::free_port;
using cq::test::Program;
namespace fs = std::filesystem;

// XClient::find compares the whole window name with this text, so one differing character, the
// version included, leaves the window unfound.
constexpr const char* expected_title =
    "Copperquill \u2014 Professional Linux GST Invoicing & Billing Software (v" COPPERQUILL_VERSION ")";

// A plain X client of the private display.
class XClient {
public:
    // A null name makes Xlib take the display from DISPLAY, so the environment must name the
    // private server by then. The other methods pass display_ on unchecked; ask connected() first.
    XClient() : display_(XOpenDisplay(nullptr)) {
        // A window that goes away between two requests is an answer, not a
        // reason for Xlib to end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~XClient() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    // A copy would close the same connection a second time.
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
        // Only direct children of the root window are listed. That finds the program's window as
        // long as no window manager has put it inside a frame of its own.
        if (XQueryTree(display_, DefaultRootWindow(display_), &root_out, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                if (name_of(children[i]) == title) found = children[i];
            }
            XFree(children);
        }
        return found;
    }

    XWindowAttributes attributes(Window w) {
        // If the request fails the zeros stay, and a zero map_state is IsUnmapped, so a caller
        // waiting for IsViewable simply keeps waiting.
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
        // XGetImage refuses an area that reaches past the screen, and at scale 2 the window may be
        // larger than the screen. A window 2560 wide at x = 0 on a screen 1920 wide is read to
        // 1920.
        const int width = std::min(a.width, WidthOfScreen(a.screen) - a.x);
        const int height = std::min(a.height, HeightOfScreen(a.screen) - a.y);
        std::set<unsigned long> seen;
        if (width <= 0 || height <= 0) return 0;
        XImage* image = XGetImage(display_, w, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        // Every third pixel each way is enough to tell text from a flat colour: 1280 by 840 takes
        // 427 * 280 = 119560 samples instead of over a million.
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
        // With an empty event mask the X server delivers the event to the client that created the
        // window, which is the program under test.
        XSendEvent(display_, w, False, NoEventMask, &event);
        // The caller goes on to wait for the process and makes no further X request, so without
        // the flush the message could stay in Xlib's buffer.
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
        // The length 1024 counts 32-bit units, so up to 4096 bytes of the name are read. A window
        // without the property yields an empty name.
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

// The condition is tried before the clock is looked at, so it runs at least once. The last pause
// can carry the wait up to 250 ms past the deadline.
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
    Program program({"--port", std::to_string(free_port())}, home.path / "roaming", home.path / "local",
                    {{"GDK_SCALE", std::to_string(scale)}, {"WAYLAND_DISPLAY", ""}});

    std::optional<Window> window;
    ASSERT_TRUE(wait_for([&] { return (window = x.find(expected_title)).has_value() || !program.running(); }, 120));
    ASSERT_TRUE(window) << "the program ended: " << program.standard_error();
    ASSERT_TRUE(wait_for([&] { return x.attributes(*window).map_state == IsViewable; }, 20));
    const XWindowAttributes a = x.attributes(*window);
    // The private screen is 1600 x 1000: at scale 1 the first size fits in
    // it; at scale 2 it is 800 x 500 logical pixels, a small screen, and the
    // window, kept inside it, is held at its least size.
    EXPECT_EQ(a.width, (scale == 1 ? 1280 : 1024) * scale);
    EXPECT_EQ(a.height, (scale == 1 ? 840 : 700) * scale);
    const XSizeHints hints = x.size_hints(*window);
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 1024 * scale);
    EXPECT_EQ(hints.min_height, 700 * scale);
    EXPECT_FALSE(hints.flags & PMaxSize);

    // The front end is drawn: text on a background, not one flat colour.
    EXPECT_TRUE(wait_for([&] { return x.colours(*window) > 2; }, 120)) << x.colours(*window) << " colours";
    EXPECT_TRUE(fs::is_directory(home.path / "local" / "Copperquill" / "EBWebView"));

    x.request_close(*window);
    EXPECT_EQ(program.wait(std::chrono::seconds(20)), 0);
    EXPECT_EQ(program.standard_output(), "");
    const std::string store = read_file(home.path / "roaming" / "Copperquill" / "data.json");
    EXPECT_TRUE(nlohmann::json::accept(store)) << store;
}

INSTANTIATE_TEST_SUITE_P(DisplayScale, ProgramWindow, ::testing::Values(1, 2));

TEST(ProgramWithoutDisplay, EndsWithTheWindowError) {
    TempDir home;
    Program program({"--port", std::to_string(free_port())}, home.path / "roaming", home.path / "local",
                    {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    const int code = program.wait(std::chrono::seconds(30));
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -1) << "still running or killed";
    const std::string log = read_file(home.path / "local" / "Copperquill" / "crash.log");
    EXPECT_TRUE(
        std::regex_match(log, std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Failed to create window: )"
                                         R"(Cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set\n)")))
        << log;
    EXPECT_NE(program.standard_error().find("Copperquill Window Error"), std::string::npos);
}

}  // namespace
