// The name of the operating system the program is built for, as the program
// shows it to the user (the window title, "Linux Edition"). One place for
// both the server and the window module.
#pragma once

#include <string_view>

namespace cq::platform {

#if defined(_WIN32)
inline constexpr std::string_view name = "Windows";
#elif defined(__APPLE__)
inline constexpr std::string_view name = "macOS";
#else
inline constexpr std::string_view name = "Linux";
#endif

}  // namespace cq::platform
