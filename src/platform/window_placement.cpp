#include "platform/window_placement.hpp"

#include <algorithm>

namespace cq::window {

Placement initial_placement(const ScreenRect& screen, const ScreenRect& work_area, int wanted_width, int wanted_height,
                            int frame_width, int frame_height, double scale) {
    Placement p;
    const ScreenRect work = work_area.width > 0 && work_area.height > 0 ? work_area : screen;
    const double logical_width = screen.width / (scale > 0 ? scale : 1.0);
    const double logical_height = screen.height / (scale > 0 ? scale : 1.0);
    p.maximised = screen.width > 0 && screen.height > 0 &&
                  (logical_width <= small_screen_width || logical_height <= small_screen_height);
    const int width = std::min(wanted_width + frame_width, work.width);
    const int height = std::min(wanted_height + frame_height, work.height);
    p.outer = {work.x + (work.width - width) / 2, work.y + (work.height - height) / 2, width, height};
    return p;
}

}  // namespace cq::window
