#include "platform/linux/gtk_message_box.hpp"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/linux/gtk_session.hpp"

namespace cq::gtk_box {

using platform::BoxButtons;

namespace {

bool show_box(const std::string& title, const std::string& text, BoxButtons buttons) {
    std::string why;
    if (!gtk_session::start(why)) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::fflush(stderr);
        return buttons == BoxButtons::ok;
    }
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                               buttons == BoxButtons::ok ? GTK_BUTTONS_OK : GTK_BUTTONS_YES_NO, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
    return response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
}

struct BoxRequest {
    std::string title;
    std::string text;
    BoxButtons buttons;
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> done = false;
    bool answer = false;
};

gboolean run_box_request(gpointer data) {
    BoxRequest& request = **static_cast<std::shared_ptr<BoxRequest>*>(data);
    const bool answer = show_box(request.title, request.text, request.buttons);
    {
        std::lock_guard lock(request.mutex);
        request.answer = answer;
        request.done = true;
    }
    request.finished.notify_all();
    return G_SOURCE_REMOVE;
}

void release_box_request(gpointer data) { delete static_cast<std::shared_ptr<BoxRequest>*>(data); }

}  // namespace

bool message_box(const std::string& title, const std::string& text, BoxButtons buttons) {
    auto request = std::make_shared<BoxRequest>();
    request->title = title;
    request->text = text;
    request->buttons = buttons;
    GMainContext* context = g_main_context_default();
    // Runs the box right here when this thread owns the main context or nobody
    // does; otherwise queues it on the thread running the event loop.
    g_main_context_invoke_full(context, G_PRIORITY_DEFAULT, run_box_request, new std::shared_ptr<BoxRequest>(request),
                               release_box_request);
    std::unique_lock lock(request->mutex);
    while (!request->done) {
        if (request->finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return request->done.load(); })) {
            break;
        }
        // The owner may have been another box that ended without ever
        // iterating the context (standard error only): take over and run ours.
        lock.unlock();
        if (g_main_context_acquire(context)) {
            while (!request->done) g_main_context_iteration(context, TRUE);
            g_main_context_release(context);
        }
        lock.lock();
    }
    return request->answer;
}

}  // namespace cq::gtk_box
