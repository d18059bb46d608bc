#include "updater/install.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"
#include "platform/platform_name.hpp"
#include "platform/private_folder.hpp"
#include "store/failure_kind.hpp"
#include "updater/file_digest.hpp"

namespace cq {

namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(500);

// Where the Debian package puts the program on the PATH.
constexpr const char* kDebProgram = "/usr/bin/copperquill";

// A program of this name in a folder of PATH that may be run.
bool on_path(std::string_view name) {
    const auto path = platform::env("PATH");
    if (!path) return false;
    std::string_view rest = *path;
    while (true) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty()) {
            std::error_code ec;
            const auto file = platform::path_from_utf8(std::string(dir)) / std::string(name);
            const auto st = std::filesystem::status(file, ec);
            constexpr auto run = std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                 std::filesystem::perms::others_exec;
            if (!ec && std::filesystem::is_regular_file(st) && (st.permissions() & run) != std::filesystem::perms::none)
                return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// The command that starts this system's installer on the package.
std::vector<std::string> install_launch(const std::string& package_path) {
    if constexpr (platform::package_format == platform::PackageFormat::msi) {
        const std::string exe = installed_exe_path();
        // The paths are quoted, not escaped: a quotation mark inside one would
        // end the quoting and let the rest run as commands.
        if (package_path.find('"') != std::string::npos || exe.find('"') != std::string::npos)
            throw Failure(FailureKind::failed, "Failed to spawn updater command: a path contains a quotation mark");
        return {"cmd.exe", "/C", install_command(package_path, exe)};
    } else {
        if (!on_path("pkexec"))
            throw Failure(FailureKind::failed,
                          "Failed to spawn updater command: pkexec, which asks for the right to install, was not "
                          "found. Install the update from a terminal with: " +
                              deb_install_by_hand(package_path));
        return deb_install_argv(package_path, kDebProgram);
    }
}

}  // namespace

std::string installed_exe_path() {
    const std::string tail = "\\Programs\\Copperquill\\copperquill.exe";
    if (auto local = platform::env("LOCALAPPDATA"); local && !local->empty()) return *local + tail;
    if (auto profile = platform::env("USERPROFILE"); profile && !profile->empty())
        return *profile + "\\AppData\\Local" + tail;
    return "%LOCALAPPDATA%" + tail;
}

std::vector<std::string> deb_install_argv(const std::string& package_path, const std::string& program_path) {
    return {"/bin/sh",
            "-c",
            "pkexec apt-get install -y \"$1\"; sleep 1; [ -x \"$2\" ] && exec \"$2\"",
            "copperquill-update",
            package_path,
            program_path};
}

std::string deb_install_by_hand(const std::string& package_path) {
    std::string quoted = "'";
    for (char c : package_path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "sudo apt-get install " + quoted + "'";
}

std::string install_command(const std::string& package_path, const std::string& exe_path) {
    return "timeout /t 2 /nobreak > nul & msiexec.exe /i \"" + package_path +
           "\" /qn /norestart & timeout /t 1 /nobreak > nul & start \"\" \"" + exe_path + "\"";
}

void start_install(UpdaterStatus& status) {
    std::optional<std::string> path;
    std::string digest;
    status.read([&](const UpdaterState& s) {
        path = s.info.downloaded_path;
        digest = s.ready_digest;
    });
    if (!path) throw Failure(FailureKind::failed, "No update installer downloaded yet.");
    const std::filesystem::path file = platform::path_from_utf8(*path);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw Failure(FailureKind::failed, "Downloaded update file not found on disk.");
    const platform::FolderCheck folder = platform::check_private_folder(file.parent_path());
    if (folder.outcome != platform::FolderCheck::private_to_user)
        throw Failure(FailureKind::failed, "Other users of this computer could change files in the update folder (" +
                                               folder.problem + "); the update was not installed.");

    const std::vector<std::string> launch = install_launch(*path);
    // The file is read once more against the digest of the signed manifest,
    // as the last step before the installer is started on it.
    const auto actual = sha256_file(file);
    if (!actual || !digests_match(*actual, digest))
        throw Failure(FailureKind::failed,
                      "Downloaded update file no longer matches its checksum; it was not installed.");
    errno = 0;
    if (!platform::spawn_detached(launch)) {
        const int err = errno;
        throw Failure(FailureKind::failed, "Failed to spawn updater command: " +
                                               (err != 0 ? std::generic_category().message(err)
                                                         : std::string("the command shell could not be started")));
    }
    std::thread([exit = status.exit_action] {
        std::this_thread::sleep_for(kExitDelay);
        exit(0);
    }).detach();
}

}  // namespace cq
