// The GTK pieces of the desktop window, apart from the event loop so that they
// can be driven and inspected in-process.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <string>

namespace cq::window {

struct MainWindowEvents {
    // The user asked to close the window (close button, Alt+F4, window menu).
    // The window stays; ending the program is the receiver's decision.
    std::function<void()> close_requested;
    // The web view could not start: its content process ended before any page
    // was shown. Called at most once, from the event loop.
    std::function<void(const std::string& reason)> web_view_failed;
    // Opens a folder or an outside address the page asks for (Save as PDF's
    // "Open folder", WhatsApp, e-mail) with the user's default program.
    std::function<bool(const std::string& target)> open_external;
};

struct MainWindow {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
};

// Creates, without showing it, the window with the web view filling it and
// loading `url`. The web view keeps its data in log_dir/EBWebView, created
// first (a failure to create it is ignored). GTK must be started and the
// caller must own the default main context.
MainWindow create_main_window(const std::string& url, const std::filesystem::path& log_dir, MainWindowEvents events);

}  // namespace cq::window
