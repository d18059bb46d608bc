// Installing a downloaded update: the command line handed to the Windows
// command shell or the Linux one, and the install itself.
#pragma once

#include <string>
#include <vector>

#include "updater/updater_status.hpp"

namespace cq {

// Where the per-user installer puts the program
// (packaging/windows/copperquill.wxs): LOCALAPPDATA +
// "\Programs\Copperquill\copperquill.exe"; with LOCALAPPDATA unset or empty,
// the same under USERPROFILE + "\AppData\Local"; with neither, the line keeps
// "%LOCALAPPDATA%" for the command shell to fill in.
std::string installed_exe_path();

// The line run by "cmd.exe /C": wait two seconds, install the package silently,
// wait one second, start the installed program. Both paths go inside double
// quotes unchanged.
std::string install_command(const std::string& package_path, const std::string& exe_path);

// The Debian package's install: "/bin/sh -c <script> copperquill-update
// <package> <program>", the script running `pkexec apt-get install -y` on the
// package (pkexec asks the user for the right to install, apt-get brings what
// the package depends on), then starting the installed program. The paths are
// arguments of the script, never part of its text.
std::vector<std::string> deb_install_argv(const std::string& package_path, const std::string& program_path);

// The command a user can type for the same install where pkexec is missing:
// "sudo apt-get install '<package>'", the path in single quotes.
std::string deb_install_by_hand(const std::string& package_path);

// Checks the downloaded package (present, on disk, in a folder only this user
// can change, digest still the one the signed manifest named), starts
// the install command detached (msiexec through the command shell on Windows;
// on Linux the Debian package through pkexec, or where pkexec is missing a
// refusal naming the command to type), and starts the thread that ends the process
// with code 0 after 500 ms through status.exit_action. Throws a Failure of
// kind `failed` when it cannot install; nothing is started then.
void start_install(UpdaterStatus& status);

}  // namespace cq
