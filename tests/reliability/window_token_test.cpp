// The desktop window opens the page with the connection token: it lands on
// the program's own page (not the one telling how to open it), and moves on
// to the address without the token.
#include <gtest/gtest.h>

#include <string>

#include "api/test_server.hpp"
#include "platform/linux/gtk_session.hpp"
#include "platform/linux/window_gtk.hpp"
#include "support/desktop.hpp"

namespace {

using namespace cq::desktop_test;

std::string text_or_empty(const char* text) { return text ? text : ""; }

TEST(DesktopWindowToken, TheWindowOpenedWithTheTokenShowsTheProgramsPageWithoutTheTokenInItsAddress) {
    cq::test::TestServer server;  // first: it takes the display away from what it starts
    if (!use_private_display()) GTEST_SKIP() << "Xvfb is not installed";
    std::string why;
    ASSERT_TRUE(cq::gtk_session::start(why)) << why;
    cq::test::TempDir logs;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    for (const auto& [address, title] :
         {std::pair<std::string, std::string>{server.page_address(), "Copperquill \u2014 Desktop Software"},
          std::pair<std::string, std::string>{base, "Copperquill"}}) {
        SCOPED_TRACE(address);
        // Each window with a web view profile of its own: no cookie carries over.
        cq::test::TempDir profile;
        cq::window::MainWindow main = cq::window::create_main_window(address, profile.path, {});
        gtk_widget_show_all(GTK_WIDGET(main.window));
        EXPECT_TRUE(pump_until(
            [&] {
                return text_or_empty(webkit_web_view_get_uri(main.view)) == base &&
                       text_or_empty(webkit_web_view_get_title(main.view)) == title &&
                       !webkit_web_view_is_loading(main.view);
            },
            60))
            << text_or_empty(webkit_web_view_get_uri(main.view)) << " "
            << text_or_empty(webkit_web_view_get_title(main.view));
        gtk_widget_destroy(GTK_WIDGET(main.window));
    }
}

}  // namespace
