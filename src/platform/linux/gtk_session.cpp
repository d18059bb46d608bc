#include "platform/linux/gtk_session.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace cq::gtk_session {

namespace {

// Toolkit state, not application state: GTK itself is process-wide. Only the
// owner of the default main context reads or writes it.
enum class Started { not_yet, yes, no };
Started started = Started::not_yet;
std::string failure;

bool env_set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

std::string reason_of(GError* error) {
    std::string why = error != nullptr && error->message != nullptr ? error->message : "cannot open display";
    // GTK names the display it tried; with none configured that name is empty.
    if (!env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY")) {
        while (!why.empty() && (why.back() == ' ' || why.back() == ':')) why.pop_back();
        why += ": neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return why;
}

}  // namespace

bool start(std::string& why) {
    if (started == Started::not_yet) {
        GError* error = nullptr;
        if (gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &error)) {
            started = Started::yes;
        } else {
            started = Started::no;
            failure = reason_of(error);
        }
        if (error != nullptr) g_error_free(error);
    }
    why = failure;
    return started == Started::yes;
}

void own_main_context() {
    GMainContext* context = g_main_context_default();
    while (!g_main_context_acquire(context)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace cq::gtk_session
