// Message boxes: GTK dialogs on a display, standard error without one, and
// safe to call from any thread.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.hpp"
#include "support/desktop.hpp"

namespace {

using cq::platform::BoxButtons;
using cq::platform::message_box;
using namespace cq::desktop_test;

constexpr int close_the_box = 0;  // answer by closing the dialog's window

struct SeenBox {
    std::string title;
    std::string text;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    bool has_ok = false;
    bool has_yes = false;
    bool has_no = false;
    bool modal = false;
    bool above = false;
    std::thread::id thread;
};

// A shown message dialog that no responder has answered yet.
GtkWindow* visible_message_dialog() {
    return find_toplevel(
        [](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w) && g_object_get_data(G_OBJECT(w), "answered") == nullptr; });
}

void answer(GtkWindow* w, int response) {
    g_object_set_data(G_OBJECT(w), "answered", w);
    if (response == close_the_box) {
        gtk_window_close(w);
    } else {
        gtk_dialog_response(GTK_DIALOG(w), response);
    }
}

// Waits (on whichever thread runs the dialog) for the next message dialog,
// records what it shows and answers it with `response`.
void answer_next_box(int response, SeenBox& seen) {
    every_50ms([response, &seen] {
        GtkWindow* w = visible_message_dialog();
        if (w == nullptr) return true;
        gchar* text = nullptr;
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(w, "text", &text, "message-type", &type, nullptr);
        seen.title = gtk_window_get_title(w) != nullptr ? gtk_window_get_title(w) : "";
        seen.text = text != nullptr ? text : "";
        g_free(text);
        seen.type = type;
        seen.has_ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), GTK_RESPONSE_OK) != nullptr;
        seen.has_yes = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), GTK_RESPONSE_YES) != nullptr;
        seen.has_no = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), GTK_RESPONSE_NO) != nullptr;
        seen.modal = gtk_window_get_modal(w) != 0;
        GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(w));
        seen.above = surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ABOVE) != 0;
        seen.thread = std::this_thread::get_id();
        answer(w, response);
        return false;
    });
}

class MessageBoxOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!use_private_display()) GTEST_SKIP() << "Xvfb is not installed";
    }
};

TEST_F(MessageBoxOnDisplay, ShowsAnErrorDialogAndReportsTheAnswer) {
    struct Case {
        BoxButtons buttons;
        int response;
        bool expected;
    };
    const Case cases[] = {
        {BoxButtons::ok, GTK_RESPONSE_OK, true},      {BoxButtons::ok, close_the_box, false},
        {BoxButtons::yes_no, GTK_RESPONSE_YES, true}, {BoxButtons::yes_no, GTK_RESPONSE_NO, false},
        {BoxButtons::yes_no, close_the_box, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("response " + std::to_string(c.response));
        SeenBox seen;
        answer_next_box(c.response, seen);
        const bool answer =
            message_box("Copperquill \u2014 Title", "First line.\n\nSecond <b>line</b> & more", c.buttons);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(seen.title, "Copperquill \u2014 Title");
        EXPECT_EQ(seen.text, "First line.\n\nSecond <b>line</b> & more");
        EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR);
        EXPECT_EQ(seen.has_ok, c.buttons == BoxButtons::ok);
        EXPECT_EQ(seen.has_yes, c.buttons == BoxButtons::yes_no);
        EXPECT_EQ(seen.has_no, c.buttons == BoxButtons::yes_no);
        EXPECT_TRUE(seen.modal);
        EXPECT_TRUE(seen.above);
        EXPECT_EQ(find_toplevel([](GtkWindow* w) { return GTK_IS_MESSAGE_DIALOG(w) != 0; }), nullptr)
            << "the dialog stays on screen";
    }
}

TEST_F(MessageBoxOnDisplay, FromAnotherThreadRunsOnTheEventLoopThread) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    SeenBox seen;
    answer_next_box(GTK_RESPONSE_YES, seen);
    bool answer = false;
    std::thread worker([&] {
        answer = message_box("From a worker", "text", BoxButtons::yes_no);
        g_main_loop_quit(loop);
    });
    g_main_loop_run(loop);
    worker.join();
    g_main_loop_unref(loop);
    EXPECT_TRUE(answer);
    EXPECT_EQ(seen.title, "From a worker");
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
}

TEST_F(MessageBoxOnDisplay, FromAnotherThreadWithNoEventLoopRunsThere) {
    SeenBox seen;
    answer_next_box(GTK_RESPONSE_YES, seen);
    bool answer = false;
    std::thread::id worker_id;
    std::thread worker([&] {
        worker_id = std::this_thread::get_id();
        answer = message_box("No loop yet", "text", BoxButtons::yes_no);
    });
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(seen.title, "No loop yet");
    EXPECT_EQ(seen.thread, worker_id);
}

TEST_F(MessageBoxOnDisplay, SeveralThreadsAtOnceEachGetTheirOwnBox) {
    // Failures on several threads at the same moment: every box is shown and
    // answered, none is lost or left waiting.
    std::mutex mutex;
    std::multiset<std::string> answered;
    for (int i = 0; i < 3; ++i) {
        every_50ms([&] {
            GtkWindow* w = visible_message_dialog();
            if (w == nullptr) return true;
            {
                std::lock_guard lock(mutex);
                answered.insert(gtk_window_get_title(w));
            }
            answer(w, GTK_RESPONSE_OK);
            return false;
        });
    }
    std::vector<std::thread> threads;
    std::atomic<int> confirmed = 0;
    for (const char* title : {"one", "two", "three"}) {
        threads.emplace_back([&confirmed, title] {
            if (message_box(title, "text", BoxButtons::ok)) ++confirmed;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(confirmed, 3);
    EXPECT_EQ(answered, (std::multiset<std::string>{"one", "two", "three"}));
}

TEST(MessageBoxWithoutDisplay, WritesToStandardErrorAndAnswersNo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            const bool yes = message_box("Question title", "first line\nsecond line", BoxButtons::yes_no);
            const bool ok = message_box("Notice title", "just so you know", BoxButtons::ok);
            ::_exit(!yes && ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Question title: first line\nsecond line\nNotice title: just so you know\n");
}

TEST(MessageBoxWithoutDisplay, ManyThreadsAtOnceAllGetThrough) {
    // Each box goes to standard error in no time, so threads keep meeting one
    // another's brief hold on the event loop; none may be left waiting.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                ::_exit(3);
            }).detach();
            std::vector<std::thread> threads;
            for (int t = 0; t < 8; ++t) {
                threads.emplace_back([] {
                    for (int i = 0; i < 200; ++i) message_box("Busy", "box", BoxButtons::ok);
                });
            }
            for (auto& t : threads) t.join();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "^(Busy: box\n){1600}$");
}

}  // namespace
