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

// The name of this build's update package in the update manifest
// ("packages"): the system and the processor it runs on.
//
// How that package is made and installed: the per-user MSI run by msiexec on
// Windows, the Debian package installed by the system's package tool on Linux.
enum class PackageFormat { msi, deb };
#if defined(_WIN32)
inline constexpr PackageFormat package_format = PackageFormat::msi;
#else
inline constexpr PackageFormat package_format = PackageFormat::deb;
#endif
#if defined(_WIN32)
inline constexpr std::string_view package_platform = "windows-x64";
inline constexpr std::string_view deb_architecture = "";
#elif defined(__aarch64__)
inline constexpr std::string_view package_platform = "linux-arm64";
inline constexpr std::string_view deb_architecture = "arm64";
#else
inline constexpr std::string_view package_platform = "linux-x64";
inline constexpr std::string_view deb_architecture = "amd64";
#endif

}  // namespace cq::platform
