// The desktop window's first place: inside the work area, maximised on a
// small screen.
#include <gtest/gtest.h>

#include "platform/window_placement.hpp"

namespace cq::window {
namespace {

TEST(WindowPlacement, InsideTheWorkAreaAndMaximisedOnSmallScreens) {
    const struct {
        const char* what;
        ScreenRect screen, work;
        int frame_height;
        double scale;
        Placement want;
    } cases[] = {
        {"a large screen: the first size, centred",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1040},
         40,
         1.0,
         {{320, 80, 1280, 880}, false}},
        {"1366 x 768 with a panel: maximised, and its restored size fits",
         {0, 0, 1366, 768},
         {0, 27, 1366, 741},
         40,
         1.0,
         {{43, 27, 1280, 741}, true}},
        {"a 1280 x 720 screen", {0, 0, 1280, 720}, {0, 0, 1280, 680}, 40, 1.0, {{0, 0, 1280, 680}, true}},
        {"a short wide screen is small too",
         {0, 0, 1600, 768},
         {0, 0, 1600, 728},
         40,
         1.0,
         {{160, 0, 1280, 728}, true}},
        {"1440 x 900: not maximised, shrunk to the work area",
         {0, 0, 1440, 900},
         {0, 0, 1440, 860},
         40,
         1.0,
         {{80, 0, 1280, 860}, false}},
        {"a second monitor to the right",
         {1920, 0, 1920, 1200},
         {1920, 0, 1920, 1160},
         40,
         1.0,
         {{2240, 140, 1280, 880}, false}},
        {"2732 x 1536 device pixels at 200 %: 1366 x 768 logical, maximised",
         {0, 0, 2732, 1536},
         {0, 0, 2732, 1456},
         0,
         2.0,
         {{726, 308, 1280, 840}, true}},
        {"no work area known: the screen", {0, 0, 1920, 1080}, {0, 0, 0, 0}, 40, 1.0, {{320, 100, 1280, 880}, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(initial_placement(c.screen, c.work, 1280, 840, 0, c.frame_height, c.scale), c.want) << c.what;
}

}  // namespace
}  // namespace cq::window
