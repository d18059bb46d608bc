// Message boxes and the desktop window on Linux: both live in the window
// module (GTK 3, WebKitGTK 4.1), loaded here the first time one is needed.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/crash_log.hpp"
#include "platform/linux/window_module.hpp"
#include "platform/page_bridge.hpp"
#include "platform/page_opener.hpp"
#include "platform/platform.hpp"
#include "platform/private_folder.hpp"

namespace cq::platform {

namespace {

// Loader state, not application state: a loaded library belongs to the whole
// process, so it is looked up once per process.
struct Loaded {
    const window_module::Entry* entry = nullptr;
    std::string failure;
};

void* open_module(std::string& why) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path beside = exe.parent_path() / window_module::file_name;
        if (std::filesystem::exists(beside, ec)) {
            if (void* handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
            why = ::dlerror();
            return nullptr;
        }
    }
    // Not beside the executable: one already loaded (a test linked against
    // it) or on the library search path.
    if (void* handle = ::dlopen(window_module::file_name, RTLD_NOW | RTLD_LOCAL)) return handle;
    why = ::dlerror();
    return nullptr;
}

Loaded load() {
    Loaded loaded;
    void* handle = open_module(loaded.failure);
    if (handle == nullptr) return loaded;
    auto get = reinterpret_cast<window_module::EntryFunction>(::dlsym(handle, window_module::entry_symbol));
    const window_module::Entry* entry = get != nullptr ? get() : nullptr;
    if (entry == nullptr) {
        loaded.failure = std::string(window_module::file_name) + " has no entry point";
    } else if (std::string_view(entry->app_version) != kAppVersion) {
        loaded.failure = std::string(window_module::file_name) + " belongs to version " + entry->app_version +
                         ", not " + kAppVersion;
    } else {
        loaded.entry = entry;
    }
    return loaded;
}

const Loaded& module() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = load(); });
    return loaded;
}

bool display_configured() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const auto value = env(name);
        if (value && !value->empty()) return true;
    }
    return false;
}

}  // namespace

bool message_box(const std::string& title, const std::string& text, BoxButtons buttons) {
    // Without a display the module could only print the text: skip loading it.
    if (display_configured()) {
        if (const window_module::Entry* entry = module().entry) return entry->message_box(title, text, buttons);
    }
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    return buttons == BoxButtons::ok;
}

void run_window(const std::string& url, const std::filesystem::path& log_dir, std::function<void()> before_exit) {
    const window::Reports reports{
        .crash_log = [](const std::string& text) { write_crash_log(text); },
        // The program's own page (offered when the web view cannot start)
        // carries the connection token: it never goes on a command line.
        .open_in_browser =
            [origin = window::address_origin(url)](const std::string& address) {
                if (!origin.empty() && window::address_origin(address) == origin)
                    return open_address_privately(address, user_cache_dir() / "Copperquill");
                return open_in_browser(address);
            },
        .before_exit = std::move(before_exit),
    };
    const Loaded& loaded = module();
    if (loaded.entry != nullptr) loaded.entry->run(url, log_dir, reports);
    const std::string text = "Failed to create window: " + loaded.failure;
    write_crash_log(text);
    std::fprintf(stderr, "%s: %s\n", window::error_title, text.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

}  // namespace cq::platform
