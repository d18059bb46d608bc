// Helpers for tests that put real windows on a private X server (Xvfb).
#pragma once

#include <gtk/gtk.h>
#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace cq::desktop_test {

inline bool program_on_path(const char* name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Points DISPLAY at a private Xvfb (one per test process, ended with it) and
// clears WAYLAND_DISPLAY. Child processes of the test, such as the re-run of a
// death test, find it through CQ_TEST_DISPLAY and share it. Returns false when
// Xvfb is not installed or does not start.
inline bool use_private_display() {
    ::setenv("GSETTINGS_BACKEND", "memory", 0);  // no session bus here to store settings
    if (const char* shared = std::getenv("CQ_TEST_DISPLAY")) {
        ::setenv("DISPLAY", shared, 1);
        ::unsetenv("WAYLAND_DISPLAY");
        return true;
    }
    if (!program_on_path("Xvfb")) return false;
    int report[2];
    if (::pipe(report) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        ::close(report[0]);
        const std::string fd = std::to_string(report[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return false;
    }
    std::string number;
    char c;
    while (::read(report[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(report[0]);
    if (number.empty()) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    const std::string display = ":" + number;
    ::setenv("CQ_TEST_DISPLAY", display.c_str(), 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

// A temporary folder that a death test's child process shares with the
// parent: the parent makes it and names it in `key`, the child finds it there.
inline std::filesystem::path shared_temp_dir(const char* key) {
    if (const char* existing = std::getenv(key)) return existing;
    std::string pattern = (std::filesystem::temp_directory_path() / "cq-window-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    ::setenv(key, pattern.c_str(), 1);
    return pattern;
}

inline void remove_shared_temp_dir(const char* key) {
    if (const char* existing = std::getenv(key)) {
        std::error_code ignored;
        std::filesystem::remove_all(existing, ignored);
        ::unsetenv(key);
    }
}

// A temporary folder for one test, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cq-window-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void append_line(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::app) << text << '\n';
}

// A tiny site on a free loopback port. "/" is a full-window page in one solid
// colour that reports "/loaded" once it runs; "/?print" then calls
// window.print() and reports "/printed" when the call returns; "/?download"
// offers the text "saved by the page" as the file "backup.json", the way the
// front end exports a backup; "/?leave=..." tries to move elsewhere and
// reports "/stayed" if it is still shown; "/?unsaved" answers the window's
// question before closing with "the page asks" and reports "/asked";
// "/?dialogs" calls alert, confirm and prompt in turn and reports each
// answer to "/answered". "/slow" answers only after a few seconds.
class TestSite {
public:
    static constexpr unsigned char red = 0x1e, green = 0x7b, blue = 0x4f;

    TestSite() {
        server_.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(page, "text/html; charset=utf-8");
        });
        server_.Get("/loaded", [this](const httplib::Request&, httplib::Response& res) {
            ++loaded;
            res.set_content("{}", "application/json");
        });
        server_.Get("/stayed", [this](const httplib::Request&, httplib::Response& res) {
            ++stayed;
            res.set_content("{}", "application/json");
        });
        server_.Get("/printed", [this](const httplib::Request&, httplib::Response& res) {
            ++printed;
            res.set_content("{}", "application/json");
        });
        server_.Get("/asked", [this](const httplib::Request&, httplib::Response& res) {
            ++asked;
            res.set_content("{}", "application/json");
        });
        server_.Get("/answered", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.push_back(req.get_param_value("answer"));
            res.set_content("{}", "application/json");
        });
        server_.Get("/saved", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            saved_.push_back(req.get_param_value("result"));
            res.set_content("{}", "application/json");
        });
        server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::seconds(4));
            res.set_content("<p>late</p>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TestSite() {
        server_.stop();
        thread_.join();
    }
    TestSite(const TestSite&) = delete;
    TestSite& operator=(const TestSite&) = delete;

    std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(port_) + target; }

    std::atomic<int> loaded{0};
    std::atomic<int> printed{0};
    std::atomic<int> stayed{0};  // "/?leave=" pages still there after trying to leave
    std::atomic<int> asked{0};   // "/?unsaved" pages asked whether the window may close

    // What the page's alert, confirm and prompt returned ("/?dialogs"), in order.
    std::vector<std::string> answers() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }

    // What the page reported after asking the window for a PDF ("saved:<path>"
    // or "failed:<message>"), in order.
    std::vector<std::string> saved() {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_;
    }

private:
    static constexpr const char* page = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>test page</title>
<style>html,body{margin:0;height:100%;background:#1e7b4f}</style></head>
<body><script>
fetch('/loaded');
if (location.search === '?print') {
  setTimeout(function () { window.print(); fetch('/printed'); }, 200);
}
if (location.search.startsWith('?save-pdf=')) {
  document.body.innerHTML = '<h1 style="color:#000;background:#fff">Sheet PDF-CHECK-4711</h1>';
  window.copperquill = {
    pdfSaved: function (path) { fetch('/saved?result=' + encodeURIComponent('saved:' + path)); },
    pdfFailed: function (text) { fetch('/saved?result=' + encodeURIComponent('failed:' + text)); },
  };
  var file = decodeURIComponent(location.search.slice('?save-pdf='.length));
  window.webkit.messageHandlers.copperquill.postMessage(JSON.stringify({action: 'save-pdf', file: file}));
}
if (location.search.startsWith('?leave=')) {
  // "?leave=click:<address>", "go:<address>" or "open:<address>": try to
  // leave by a link, by a script, or by a new window, then say if still here.
  var how = decodeURIComponent(location.search.slice('?leave='.length));
  var target = how.slice(how.indexOf(':') + 1);
  setTimeout(function () {
    if (how.startsWith('click:')) {
      var a = document.createElement('a');
      a.href = target;
      document.body.appendChild(a);
      a.click();
    } else if (how.startsWith('go:')) {
      location.href = target;
    } else {
      window.open(target, '_blank');
    }
    setTimeout(function () { fetch('/stayed'); }, 1500);
  }, 100);
}
if (location.search === '?unsaved') {
  // Holds unsaved work: the window asks before closing, and the page answers
  // that it asks the user itself.
  window.copperquill = { windowCloseRequested: function () { fetch('/asked'); return false; } };
}
if (location.search === '?dialogs') {
  setTimeout(function () {
    var said = function (answer) { return fetch('/answered?answer=' + encodeURIComponent(String(answer))); };
    said(alert('Saved.')).then(function () { return said(confirm('Discard?')); })
      .then(function () { return said(prompt('Name?', 'Walk-in')); });
  }, 200);
}
if (location.search === '?download') {
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(['saved by the page'], {type: 'application/json'}));
  link.download = 'backup.json';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 200);  // long before the user answers
}
</script></body></html>)";

    httplib::Server server_;
    std::mutex mutex_;
    std::vector<std::string> saved_;
    std::vector<std::string> answers_;
    int port_ = -1;
    std::thread thread_;
};

// Runs the default main context until `done` holds or `seconds` pass.
inline bool pump_until(const std::function<bool()>& done, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The first visible toplevel that `match` accepts, or null.
inline GtkWindow* find_toplevel(const std::function<bool(GtkWindow*)>& match) {
    GList* all = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = all; item != nullptr && found == nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_widget_get_visible(GTK_WIDGET(window)) && match(window)) found = window;
    }
    g_list_free(all);
    return found;
}

inline GtkWindow* find_titled(const char* title) {
    return find_toplevel([title](GtkWindow* w) {
        const char* t = gtk_window_get_title(w);
        return t != nullptr && std::strcmp(t, title) == 0;
    });
}

// Calls `step` from the default main context every 50 ms until it returns
// false. Works inside nested loops (a running dialog) as well.
inline void every_50ms(std::function<bool()> step) {
    auto* held = new std::function<bool()>(std::move(step));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 50,
        [](gpointer data) -> gboolean {
            return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

}  // namespace cq::desktop_test
