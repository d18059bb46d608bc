#include "platform/linux/window_gtk.hpp"

#include <unistd.h>

#include <memory>
#include <system_error>
#include <utility>

#include "platform/linux/gtk_message_box.hpp"
#include "platform/linux/gtk_session.hpp"
#include "platform/linux/page_bridge_gtk.hpp"
#include "platform/linux/script_dialogs.hpp"
#include "platform/file_names.hpp"
#include "platform/page_bridge.hpp"
#include "platform/window.hpp"
#include "platform/window_placement.hpp"

namespace cq::window {

namespace {

struct WindowState {
    MainWindowEvents events;
    std::string origin;      // the program's own address: the only one shown
    bool committed = false;  // a page committed since the last (re)load
    bool failed = false;
    WebKitWebView* view = nullptr;
    // False once the window is destroyed: a late answer of the page finds it so.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

void request_close(WindowState* state) {
    if (state->events.close_requested) state->events.close_requested();
}

// One close of the window asked of the page: settled by the page's answer or,
// if none comes in time, by the timer.
struct CloseQuestion {
    WindowState* state;
    std::shared_ptr<bool> alive;
    bool settled = false;
};
using CloseQuestionRef = std::shared_ptr<CloseQuestion>;

// The page answers true (nothing unsaved: close now) or false (it asks the
// user, and posts "close-window" if they agree). No answer, or an error
// (no page, a page of another kind), closes.
void on_close_answer(GObject* view, GAsyncResult* result, gpointer data) {
    std::unique_ptr<CloseQuestionRef> question(static_cast<CloseQuestionRef*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    const bool page_asks = value != nullptr && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    CloseQuestion& q = **question;
    if (q.settled || !*q.alive) return;
    q.settled = true;
    if (!page_asks) request_close(q.state);
}

gboolean on_close_answer_late(gpointer data) {
    std::unique_ptr<CloseQuestionRef> question(static_cast<CloseQuestionRef*>(data));
    CloseQuestion& q = **question;
    if (!q.settled && *q.alive) {
        q.settled = true;
        request_close(q.state);
    }
    return G_SOURCE_REMOVE;
}

std::string termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "the web content process crashed before showing the page";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "the web content process exceeded its memory limit before showing the page";
        default: return "the web content process ended before showing the page";
    }
}

// The close button, Alt+F4 or the window menu: the page is asked first
// whether unsaved work would be lost.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (state->view == nullptr) {
        request_close(state);
        return TRUE;
    }
    auto question = std::make_shared<CloseQuestion>(CloseQuestion{state, state->alive});
    static constexpr const char* script =
        "window.copperquill && typeof copperquill.windowCloseRequested === 'function' ? "
        "copperquill.windowCloseRequested() : true";
    webkit_web_view_evaluate_javascript(state->view, script, -1, nullptr, nullptr, nullptr, on_close_answer,
                                        new CloseQuestionRef(question));
    g_timeout_add(close_answer_ms, on_close_answer_late, new CloseQuestionRef(question));
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WindowState*>(data)->committed = true;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    if (state->failed) return;
    if (state->committed) {
        // The page was up and its process went away: bring the page back
        // rather than leave an empty window. Another end before the reload
        // commits means the web view cannot run at all.
        state->committed = false;
        webkit_web_view_reload(view);
        return;
    }
    state->failed = true;
    if (state->events.web_view_failed) state->events.web_view_failed(termination_text(reason));
}

// The view shows the program and nothing else: a navigation away from its
// origin (a link, a script, a dropped link or file) is refused, and a link
// clicked or a window opened by the page goes to the user's browser when it
// is an address the page may open outside.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* state = static_cast<WindowState*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && within_program(target, state->origin)) return FALSE;
    webkit_policy_decision_ignore(decision);
    const bool asked = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
                       webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    if (asked && state->events.open_external && external_address_allowed(target)) state->events.open_external(target);
    return TRUE;
}

// window.print() in the page: the system print dialog, modal to our window.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
    return TRUE;
}

// A download the page starts (the backup export): ask where to save it, as a
// browser does, instead of dropping it silently into a folder.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_name, gpointer) {
    WebKitWebView* view = webkit_download_get_web_view(download);
    GtkWidget* top = view != nullptr ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    GtkWidget* chooser = gtk_file_chooser_dialog_new("Save File", GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr,
                                                     GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel", GTK_RESPONSE_CANCEL,
                                                     "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    gtk_file_chooser_set_current_folder(files, downloads != nullptr ? downloads : g_get_home_dir());
    if (suggested_name != nullptr) {
        const std::string name = platform::portable_file_name(suggested_name);
        gtk_file_chooser_set_current_name(files, name.c_str());
    }
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* uri = gtk_file_chooser_get_uri(files);
        webkit_download_set_allow_overwrite(download, TRUE);  // the chooser asked already
        webkit_download_set_destination(download, uri);
        g_free(uri);
    } else {
        webkit_download_cancel(download);
    }
    gtk_widget_destroy(chooser);
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

void on_window_destroy(GtkWidget*, gpointer data) {
    // The view may still report while it is being torn down; nobody listens.
    auto* state = static_cast<WindowState*>(data);
    state->events = {};
    state->failed = true;
    state->view = nullptr;
    *state->alive = false;
}

// The frame a window manager usually draws round a window (its title bar),
// which GTK cannot tell before the window is shown.
constexpr int kFrameAllowance = 40;

// The first size and place inside the work area of the primary monitor
// (the screen less panels and docks), maximised on a small screen.
void place_in_work_area(GtkWindow* window) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (monitor == nullptr && display != nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) {
        gtk_window_set_default_size(window, initial_width, initial_height);
        return;
    }
    GdkRectangle screen{}, work{};
    gdk_monitor_get_geometry(monitor, &screen);
    gdk_monitor_get_workarea(monitor, &work);
    const Placement p =
        initial_placement({screen.x, screen.y, screen.width, screen.height}, {work.x, work.y, work.width, work.height},
                          initial_width, initial_height, 0, kFrameAllowance);
    gtk_window_set_default_size(window, p.outer.width, p.outer.height - kFrameAllowance);
    gtk_window_move(window, p.outer.x, p.outer.y);
    if (p.maximised) gtk_window_maximize(window);
}

void delete_state(gpointer data) { delete static_cast<WindowState*>(data); }

}  // namespace

MainWindow create_main_window(const std::string& url, const std::filesystem::path& log_dir, MainWindowEvents events) {
    const std::filesystem::path profile = log_dir / profile_folder;
    std::error_code ignored;
    std::filesystem::create_directories(profile, ignored);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title().c_str());
    place_in_work_area(GTK_WINDOW(window));
    GdkGeometry limits{};
    limits.min_width = min_width;
    limits.min_height = min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);

    auto* state = new WindowState{std::move(events), address_origin(url)};
    g_object_set_data_full(G_OBJECT(window), "copperquill-window", state, delete_state);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), state);

    WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", profile.c_str(),
                                                                     "base-cache-directory", profile.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
    const gchar* const languages[] = {page_language, nullptr};
    webkit_web_context_set_preferred_languages(context, languages);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    g_object_unref(data);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), state);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);
    g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), state);
    // Links and files dropped on the window are not taken in.
    gtk_drag_dest_unset(view);
    state->view = WEBKIT_WEB_VIEW(view);
    attach_page_bridge(WEBKIT_WEB_VIEW(view), state->origin, state->events.open_external,
                       [state] { request_close(state); });
    attach_script_dialogs(WEBKIT_WEB_VIEW(view));

    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    return {GTK_WINDOW(window), WEBKIT_WEB_VIEW(view)};
}

namespace {

[[noreturn]] void window_failed(const Reports& reports, const std::string& why) {
    const std::string text = "Failed to create window: " + why;
    if (reports.crash_log) reports.crash_log(text);
    gtk_box::message_box(error_title, text, platform::BoxButtons::ok);
    _exit(1);
}

[[noreturn]] void leave(const Reports& reports) {
    if (reports.before_exit) reports.before_exit();
    _exit(0);
}

struct BrowserOffer {
    const Reports* reports;
    std::string url;
    GtkWindow* window;
    std::string reason;
};

// Without a web view the server is still fine: offer the default browser.
gboolean offer_browser(gpointer data) {
    std::unique_ptr<BrowserOffer> offer(static_cast<BrowserOffer*>(data));
    if (offer->reports->crash_log) {
        offer->reports->crash_log("WebKitGTK initialization failed: " + offer->reason);
    }
    const std::string text =
        "Copperquill requires WebKitGTK (libwebkit2gtk-4.1) to display its user interface.\n"
        "\n"
        "Details: " +
        offer->reason +
        "\n"
        "\n"
        "Would you like to open Copperquill in your default web browser instead?";
    if (!gtk_box::message_box(web_view_title, text, platform::BoxButtons::yes_no)) _exit(1);
    gtk_widget_destroy(GTK_WIDGET(offer->window));
    if (offer->reports->open_in_browser) offer->reports->open_in_browser(offer->url);
    // The event loop goes on without a window, so the server keeps serving
    // and boxes from other threads can still be shown.
    return G_SOURCE_REMOVE;
}

}  // namespace

void run(const std::string& url, const std::filesystem::path& log_dir, const Reports& reports) {
    gtk_session::own_main_context();
    std::string why;
    if (!gtk_session::start(why)) window_failed(reports, why);

    MainWindow main;
    main =
        create_main_window(url, log_dir,
                           {
                               .close_requested = [&reports] { leave(reports); },
                               .web_view_failed =
                                   [&](const std::string& reason) {
                                       g_idle_add(offer_browser, new BrowserOffer{&reports, url, main.window, reason});
                                   },
                               .open_external = reports.open_in_browser,
                           });
    gtk_widget_show_all(GTK_WIDGET(main.window));
    gtk_main();
    leave(reports);
}

}  // namespace cq::window
