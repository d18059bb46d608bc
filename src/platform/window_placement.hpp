// Where the desktop window opens: inside the work area of its screen (the
// screen less task bars and panels), at the window's first size where that
// fits, and maximised on a small screen, where a smaller window would hide
// the bottom of the page (a print dialog's buttons) off the screen. Pure;
// each platform measures its screen and applies the answer.
#pragma once

namespace cq::window {

// A rectangle in one unit (logical pixels on Linux, device pixels on Windows).
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct Placement {
    ScreenRect outer;  // the whole window, frame included
    bool maximised = false;
    bool operator==(const Placement&) const = default;
};

// Screens this small open the window maximised (logical pixels).
inline constexpr int small_screen_width = 1366;
inline constexpr int small_screen_height = 768;

// The placement for a window whose page area is `wanted` (its first size)
// and whose frame adds `frame_width` and `frame_height`, on a screen of
// `screen` with `work_area` free: maximised when the screen is at most
// small_screen_width wide or small_screen_height high (`scale`: device pixels
// per logical pixel); otherwise the wanted size, shrunk to the work area,
// centred in it.
Placement initial_placement(const ScreenRect& screen, const ScreenRect& work_area, int wanted_width, int wanted_height,
                            int frame_width, int frame_height, double scale = 1.0);

}  // namespace cq::window
