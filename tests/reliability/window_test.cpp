// The desktop window on a private X server: what it shows, its size limits,
// printing, how it ends, and what happens when it or its web view cannot run.
#include <gtest/gtest.h>

#include "app_version.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "platform/linux/gtk_session.hpp"
#include "platform/linux/window_gtk.hpp"
#include "platform/window.hpp"
#include "support/command_output.hpp"
#include "support/desktop.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace cq::desktop_test;
using cq::window::create_main_window;
using cq::window::MainWindow;

constexpr const char* expected_title =
    "Copperquill \u2014 Professional Linux GST Invoicing & Billing Software (v" COPPERQUILL_VERSION ")";

struct Size {
    int width;
    int height;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& s) { return out << s.width << "x" << s.height; }

Size size_on_screen(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (surface == nullptr) return {0, 0};
    return {gdk_window_get_width(surface), gdk_window_get_height(surface)};
}

Size allocation(WebKitWebView* view) {
    return {gtk_widget_get_allocated_width(GTK_WIDGET(view)), gtk_widget_get_allocated_height(GTK_WIDGET(view))};
}

// The minimum size in the window's WM_NORMAL_HINTS: what a window manager
// holds the user's resizing to.
Size minimum_in_size_hints(GtkWindow* window) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkAtom type = GDK_NONE;
    gint format = 0;
    gint length = 0;
    guchar* data = nullptr;
    const bool read = gdk_property_get(
        gtk_widget_get_window(GTK_WIDGET(window)), gdk_atom_intern_static_string("WM_NORMAL_HINTS"),
        gdk_atom_intern_static_string("WM_SIZE_HINTS"), 0, 18 * 4, FALSE, &type, &format, &length, &data);
    G_GNUC_END_IGNORE_DEPRECATIONS
    Size min{-1, -1};
    if (read && format == 32 && length >= 7 * static_cast<gint>(sizeof(long))) {
        const auto* fields = reinterpret_cast<const long*>(data);
        constexpr long program_min_size = 1L << 4;
        if (fields[0] & program_min_size) min = {static_cast<int>(fields[5]), static_cast<int>(fields[6])};
    }
    g_free(data);
    return min;
}

// The colour the X server holds at the middle of the window.
std::vector<int> pixel_at_middle(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    const Size s = size_on_screen(window);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(surface, s.width / 2, s.height / 2, 1, 1);
    if (shot == nullptr) return {};
    const guchar* p = gdk_pixbuf_get_pixels(shot);
    std::vector<int> rgb{p[0], p[1], p[2]};
    g_object_unref(shot);
    return rgb;
}

class DesktopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!use_private_display()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(cq::gtk_session::start(why)) << why;
    }
};

TEST_F(DesktopWindow, OpensAtItsSizeWithItsTitleAndShowsThePage) {
    TestSite site;
    TempDir logs;
    int close_requests = 0;
    std::vector<std::string> failures;
    const auto log_dir = logs.path / "not" / "yet" / "there";
    MainWindow main = create_main_window(site.url("/"), log_dir,
                                         {.close_requested = [&] { ++close_requests; },
                                          .web_view_failed = [&](const std::string& r) { failures.push_back(r); }});
    EXPECT_TRUE(std::filesystem::is_directory(log_dir / "EBWebView"));
    gtk_widget_show_all(GTK_WIDGET(main.window));

    ASSERT_TRUE(pump_until([&] { return site.loaded > 0; }, 60)) << "the page never ran";
    EXPECT_STREQ(gtk_window_get_title(main.window), expected_title);
    ASSERT_TRUE(pump_until(
        [&] {
            return allocation(main.view) == Size{1280, 840};
        },
        10))
        << "window " << size_on_screen(main.window) << ", web view " << allocation(main.view);
    EXPECT_EQ(size_on_screen(main.window), (Size{1280, 840}));

    // The page really is on screen, not a blank window.
    const std::vector<int> page_colour{TestSite::red, TestSite::green, TestSite::blue};
    EXPECT_TRUE(pump_until([&] { return pixel_at_middle(main.window) == page_colour; }, 30))
        << "middle pixel " << testing::PrintToString(pixel_at_middle(main.window));

    EXPECT_EQ(minimum_in_size_hints(main.window), (Size{1024, 700}));
    gtk_window_resize(main.window, 800, 500);
    EXPECT_TRUE(pump_until(
        [&] {
            return size_on_screen(main.window) == Size{1024, 700};
        },
        10))
        << size_on_screen(main.window);
    gtk_window_resize(main.window, 1500, 950);
    EXPECT_TRUE(pump_until(
        [&] {
            return allocation(main.view) == Size{1500, 950};
        },
        10))
        << "the web view does not follow the window: " << allocation(main.view);

    gtk_window_close(main.window);
    EXPECT_TRUE(pump_until([&] { return close_requests == 1; }, 10));
    EXPECT_TRUE(failures.empty()) << failures.front();
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

TEST_F(DesktopWindow, PrintFromThePageOpensTheSystemPrintDialog) {
    TestSite site;
    TempDir logs;
    MainWindow main = create_main_window(site.url("/?print"), logs.path, {});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    GtkWindow* owner = nullptr;
    bool dialog_seen = false;
    every_50ms([&] {
        GtkWindow* dialog =
            find_toplevel([](GtkWindow* w) { return std::string(G_OBJECT_TYPE_NAME(w)) == "GtkPrintUnixDialog"; });
        if (dialog == nullptr) return true;
        dialog_seen = true;
        owner = gtk_window_get_transient_for(dialog);
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return false;
    });
    EXPECT_TRUE(pump_until([&] { return site.printed > 0; }, 60)) << "window.print() never returned";
    EXPECT_TRUE(dialog_seen);
    EXPECT_EQ(owner, main.window);
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

// With unsaved work the page is asked first and the window stays; it closes
// once the page reports that the user agreed.
TEST_F(DesktopWindow, ClosingWithUnsavedWorkAsksThePageFirst) {
    TestSite site;
    TempDir logs;
    int close_requests = 0;
    MainWindow main =
        create_main_window(site.url("/?unsaved"), logs.path, {.close_requested = [&] { ++close_requests; }});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    ASSERT_TRUE(pump_until([&] { return site.loaded > 0; }, 60)) << "the page never ran";

    gtk_window_close(main.window);
    EXPECT_TRUE(pump_until([&] { return site.asked == 1; }, 10)) << "the page was not asked";
    // Longer than the page is given to answer: the answer "I ask the user" holds.
    pump_until([] { return false; }, cq::window::close_answer_ms / 1000.0 + 1);
    EXPECT_EQ(close_requests, 0);

    webkit_web_view_evaluate_javascript(
        main.view, "window.webkit.messageHandlers.copperquill.postMessage(JSON.stringify({action: 'close-window'}))",
        -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(pump_until([&] { return close_requests == 1; }, 10));
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

// alert, confirm and prompt come up as the program's own boxes, over the
// window, and their answers reach the page.
TEST_F(DesktopWindow, PageDialogsAreTheProgramsOwnBoxes) {
    TestSite site;
    TempDir logs;
    MainWindow main = create_main_window(site.url("/?dialogs"), logs.path, {});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    struct Seen {
        std::string title, text;
        GtkWindow* owner;
    };
    std::vector<Seen> seen;
    // OK to the alert, Cancel to the confirm, the prompt's text changed then OK.
    every_50ms([&] {
        GtkWindow* box = find_toplevel(
            [](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w) && gtk_widget_get_visible(GTK_WIDGET(w)); });
        if (box == nullptr) return true;
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        seen.push_back({gtk_window_get_title(box) != nullptr ? gtk_window_get_title(box) : "",
                        text != nullptr ? text : "", gtk_window_get_transient_for(box)});
        g_free(text);
        GtkResponseType answer = GTK_RESPONSE_OK;
        if (seen.size() == 2) answer = GTK_RESPONSE_CANCEL;
        if (seen.size() == 3) {
            GList* children =
                gtk_container_get_children(GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box))));
            for (GList* c = children; c != nullptr; c = c->next)
                if (GTK_IS_ENTRY(c->data)) gtk_entry_set_text(GTK_ENTRY(c->data), "Bangalore Tools");
            g_list_free(children);
        }
        gtk_dialog_response(GTK_DIALOG(box), answer);
        return seen.size() < 3;
    });
    ASSERT_TRUE(pump_until([&] { return site.answers().size() == 3; }, 60)) << seen.size() << " boxes seen";
    EXPECT_EQ(site.answers(), (std::vector<std::string>{"undefined", "false", "Bangalore Tools"}));
    ASSERT_EQ(seen.size(), 3u);
    const char* texts[] = {"Saved.", "Discard?", "Name?"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].title, "Copperquill") << i;
        EXPECT_EQ(seen[i].text, texts[i]);
        EXPECT_EQ(seen[i].owner, main.window) << i;
    }
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

TEST_F(DesktopWindow, DownloadFromThePageAsksWhereToSaveIt) {
    TestSite site;
    TempDir logs;
    TempDir target;
    struct Case {
        bool accept;
        const char* expected;  // the saved file's content, null: no file
    };
    for (const Case c : {Case{false, nullptr}, Case{true, "saved by the page"}}) {
        SCOPED_TRACE(c.accept ? "saved" : "cancelled");
        MainWindow main = create_main_window(site.url("/?download"), logs.path, {});
        gtk_widget_show_all(GTK_WIDGET(main.window));
        std::string suggested;
        GtkWindow* owner = nullptr;
        bool answered = false;
        int ticks = 0;
        every_50ms([&] {
            GtkWindow* chooser = find_toplevel([](GtkWindow* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w) != 0; });
            if (chooser == nullptr) return !answered;  // done once the dialog is gone
            auto* files = GTK_FILE_CHOOSER(chooser);
            if (ticks++ == 0) {
                gchar* name = gtk_file_chooser_get_current_name(files);
                suggested = name != nullptr ? name : "";
                g_free(name);
                owner = gtk_window_get_transient_for(chooser);
                gtk_file_chooser_set_current_folder(files, target.path.c_str());
                gtk_file_chooser_set_current_name(files, "chosen name.json");
            } else if (ticks >= 40 && ticks % 10 == 0) {  // the user takes a while
                // The chooser checks the chosen folder before it accepts; ask
                // again until it has.
                gtk_dialog_response(GTK_DIALOG(chooser), c.accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
                answered = true;
            }
            return true;
        });
        ASSERT_TRUE(pump_until([&] { return answered; }, 60)) << "no save dialog";
        EXPECT_EQ(suggested, "backup.json");
        EXPECT_EQ(owner, main.window);
        const auto saved = target.path / "chosen name.json";
        if (c.expected != nullptr) {
            EXPECT_TRUE(pump_until([&] { return read_file(saved) == c.expected; }, 20)) << read_file(saved);
        } else {
            pump_until([] { return false; }, 1);
            EXPECT_FALSE(std::filesystem::exists(saved));
        }
        gtk_widget_destroy(GTK_WIDGET(main.window));
    }
}

// The text poppler reads from a PDF file.
std::string pdf_text(const std::filesystem::path& file) {
    return cq::test::command_output("pdftotext '" + file.string() + "' - 2>/dev/null");
}

TEST_F(DesktopWindow, SaveAsPdfWritesThePageUnderDocumentsWithoutADialog) {
    TestSite site;
    TempDir logs;
    TempDir home;
    cq::test::ScopedEnv env("HOME", home.path.string());
    bool dialog_seen = false;
    every_50ms([&] {
        if (find_toplevel([](GtkWindow* w) { return std::string(G_OBJECT_TYPE_NAME(w)) == "GtkPrintUnixDialog"; }))
            dialog_seen = true;
        return site.saved().empty();
    });
    // Another supplier's bill of the same name is there already: it stays.
    const auto folder = home.path / "Documents" / "Copperquill";
    std::filesystem::create_directories(folder);
    const std::string other_bill = "%PDF-1.4 another supplier's bill";
    std::ofstream(folder / "INV-24-25-0007.pdf", std::ios::binary) << other_bill;

    MainWindow main = create_main_window(site.url("/?save-pdf=INV%2F24-25%2F0007.pdf"), logs.path, {});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    ASSERT_TRUE(pump_until([&] { return !site.saved().empty(); }, 90)) << "the page heard nothing back";

    const auto file = folder / "INV-24-25-0007 (2).pdf";
    EXPECT_EQ(site.saved(), std::vector<std::string>{"saved:" + file.string()});
    std::ifstream kept(folder / "INV-24-25-0007.pdf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), other_bill);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++files;
    EXPECT_EQ(files, 2u) << "no printing file left behind";
    EXPECT_FALSE(dialog_seen);
    std::ifstream in(file, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    EXPECT_NE(pdf_text(file).find("Sheet PDF-CHECK-4711"), std::string::npos) << pdf_text(file);
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

// The window shows the program only: a foreign page could otherwise use the
// window's bridge to write files. Addresses the page may open outside go to
// the user's browser; the rest are refused. Nothing dropped on it is taken.
TEST_F(DesktopWindow, ShowsOnlyTheProgramAndSendsOtherAddressesToTheBrowser) {
    TestSite site;
    TestSite foreign;  // another loopback site: another origin
    TempDir logs;
    const auto encode = [](const std::string& text) {
        std::string out;
        for (const unsigned char c : text) {
            if (std::isalnum(c)) out += static_cast<char>(c);
            else out += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
        }
        return out;
    };
    const struct {
        const char* name;
        std::string how;
        bool to_browser;
    } cases[] = {
        {"a link to the web", "click:https://example.invalid/terms", true},
        {"a link to mail", "click:mailto:accounts@example.in", true},
        {"a script moving to another site", "go:" + foreign.url("/"), false},
        {"a link to another loopback site", "click:" + foreign.url("/?print"), false},
        {"a file address (a dropped file)", "go:file:///etc/passwd", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> opened;
        const std::string page = site.url("/?leave=" + encode(c.how));
        const int stayed = site.stayed;
        MainWindow main = create_main_window(
            page, logs.path,
            {.close_requested = {}, .web_view_failed = {}, .open_external = [&](const std::string& target) {
                 opened.push_back(target);
                 return true;
             }});
        gtk_widget_show_all(GTK_WIDGET(main.window));
        EXPECT_EQ(gtk_drag_dest_get_target_list(GTK_WIDGET(main.view)), nullptr) << "drops are taken in";
        ASSERT_TRUE(pump_until([&] { return site.stayed > stayed; }, 60)) << "the program's page was replaced";
        EXPECT_EQ(webkit_web_view_get_uri(main.view), page);
        EXPECT_EQ(foreign.loaded, 0);
        const std::string target = c.how.substr(c.how.find(':') + 1);
        EXPECT_EQ(opened, c.to_browser ? std::vector<std::string>{target} : std::vector<std::string>{});
        gtk_widget_destroy(GTK_WIDGET(main.window));
    }
}

TEST_F(DesktopWindow, WebViewEndingBeforeAnyPageIsAFailure) {
    TestSite site;
    TempDir logs;
    std::vector<std::string> failures;
    MainWindow main = create_main_window(
        site.url("/slow"), logs.path,
        {.close_requested = {}, .web_view_failed = [&](const std::string& r) { failures.push_back(r); }});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    pump_until([] { return false; }, 1);  // the content process is up, the page not yet there
    webkit_web_view_terminate_web_process(main.view);
    ASSERT_TRUE(pump_until([&] { return !failures.empty(); }, 20));
    EXPECT_EQ(failures, (std::vector<std::string>{"the web content process ended before showing the page"}));
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

TEST_F(DesktopWindow, WebViewEndingAfterThePageBringsThePageBack) {
    TestSite site;
    TempDir logs;
    std::vector<std::string> failures;
    MainWindow main = create_main_window(
        site.url("/"), logs.path,
        {.close_requested = {}, .web_view_failed = [&](const std::string& r) { failures.push_back(r); }});
    gtk_widget_show_all(GTK_WIDGET(main.window));
    // The page's script can reach the site before the window has heard that
    // the page committed (separate channels); wait until the window knows the
    // page is up, as a user would see it, before ending its process.
    ASSERT_TRUE(pump_until([&] { return site.loaded == 1 && !webkit_web_view_is_loading(main.view); }, 60));
    webkit_web_view_terminate_web_process(main.view);
    EXPECT_TRUE(pump_until([&] { return site.loaded == 2; }, 60)) << "the page was not loaded again";
    EXPECT_EQ(failures, std::vector<std::string>{});
    gtk_widget_destroy(GTK_WIDGET(main.window));
}

// --- The whole window run, in a child process (it ends the process). ---

// Writes each report into files of a folder the parent reads afterwards.
cq::window::Reports reports_into(const std::filesystem::path& dir) {
    return {
        .crash_log = [dir](const std::string& text) { append_line(dir / "crash.txt", text); },
        .open_in_browser =
            [dir](const std::string& url) {
                append_line(dir / "opened.txt", url);
                return true;
            },
    };
}

// Guards a child against waiting forever: past the deadline it exits 99.
std::function<bool()> with_deadline(double seconds, std::function<bool()> step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    return [until, step = std::move(step)] {
        if (std::chrono::steady_clock::now() > until) ::_exit(99);
        return step();
    };
}

constexpr const char* run_dir_key = "CQ_TEST_WINDOW_RUN_DIR";

using DesktopWindowRun = DesktopWindow;

TEST_F(DesktopWindowRun, ClosingTheWindowEndsTheProcessAtOnceWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = shared_temp_dir(run_dir_key);
    TestSite site;
    EXPECT_EXIT(
        {
            std::atexit([] { append_line(std::getenv(run_dir_key) + std::string("/atexit.txt"), "ran"); });
            every_50ms(with_deadline(60, [&site] {
                GtkWindow* w = find_titled(expected_title);
                if (w == nullptr || site.loaded == 0) return true;
                gtk_window_close(w);
                return false;
            }));
            cq::window::run(site.url("/"), dir / "logs", reports_into(dir));
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "logs" / "EBWebView"));
    EXPECT_FALSE(std::filesystem::exists(dir / "atexit.txt")) << "exit handlers ran";
    EXPECT_FALSE(std::filesystem::exists(dir / "crash.txt")) << read_file(dir / "crash.txt");
    remove_shared_temp_dir(run_dir_key);
}

TEST(DesktopWindowWithoutDisplay, IsAFatalWindowError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = shared_temp_dir(run_dir_key);
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            cq::window::run("http://127.0.0.1:19280", dir / "logs", reports_into(dir));
        },
        ::testing::ExitedWithCode(1),
        "^Copperquill Window Error: Failed to create window: Cannot open display: "
        "neither DISPLAY nor WAYLAND_DISPLAY is set\n$");
    EXPECT_EQ(read_file(dir / "crash.txt"),
              "Failed to create window: Cannot open display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "opened.txt"));
    remove_shared_temp_dir(run_dir_key);
}

// The web view's content process ends before the page is shown: the user
// is offered the default browser instead.
class BrokenWebView : public DesktopWindow, public ::testing::WithParamInterface<bool> {};

TEST_P(BrokenWebView, OffersTheDefaultBrowser) {
    const bool accept = GetParam();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = shared_temp_dir(run_dir_key);
    TestSite site;
    // Exit code 7: the window is gone after Yes, yet the process still runs
    // its event loop (it keeps serving) until ended from outside.
    EXPECT_EXIT(
        {
            int phase = 0;
            int ticks = 0;
            every_50ms(with_deadline(60, [&, accept]() -> bool {
                if (phase == 0) {
                    GtkWindow* w = find_titled(expected_title);
                    if (w == nullptr || ++ticks < 20) return true;
                    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(w))));
                    phase = 1;
                } else if (phase == 1) {
                    GtkWindow* box = find_toplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w) != 0; });
                    if (box == nullptr) return true;
                    gchar* text = nullptr;
                    g_object_get(box, "text", &text, nullptr);
                    append_line(dir / "box.txt", gtk_window_get_title(box) + std::string("\n") + text);
                    g_free(text);
                    gtk_dialog_response(GTK_DIALOG(box), accept ? GTK_RESPONSE_YES : GTK_RESPONSE_NO);
                    phase = 2;
                } else if (find_titled(expected_title) == nullptr && std::filesystem::exists(dir / "opened.txt")) {
                    ::_exit(7);
                }
                return true;
            }));
            cq::window::run(site.url("/slow"), dir / "logs", reports_into(dir));
        },
        ::testing::ExitedWithCode(accept ? 7 : 1), "");
    EXPECT_EQ(read_file(dir / "crash.txt"),
              "WebKitGTK initialization failed: the web content process ended before showing the page\n");
    EXPECT_EQ(read_file(dir / "box.txt"),
              "Copperquill \u2014 Web View Required\n"
              "Copperquill requires WebKitGTK (libwebkit2gtk-4.1) to display its user interface.\n"
              "\n"
              "Details: the web content process ended before showing the page\n"
              "\n"
              "Would you like to open Copperquill in your default web browser instead?\n");
    const std::string opened = read_file(dir / "opened.txt");
    if (accept) {
        EXPECT_TRUE(opened.starts_with("http://127.0.0.1:") && opened.ends_with("/slow\n")) << opened;
    } else {
        EXPECT_EQ(opened, "");
    }
    remove_shared_temp_dir(run_dir_key);
}

INSTANTIATE_TEST_SUITE_P(Answer, BrokenWebView, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Yes" : "No"; });

}  // namespace
