#include "updater/install.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"
#include "platform/private_folder.hpp"
#include "store/failure_kind.hpp"
#include "updater/file_digest.hpp"

namespace cq {

namespace {

constexpr auto kExitDelay = std::chrono::milliseconds(500);

}  // namespace

std::string installed_exe_path() {
    const std::string tail = "\\Programs\\Copperquill\\copperquill.exe";
    if (auto local = platform::env("LOCALAPPDATA"); local && !local->empty()) return *local + tail;
    if (auto profile = platform::env("USERPROFILE"); profile && !profile->empty())
        return *profile + "\\AppData\\Local" + tail;
    return "%LOCALAPPDATA%" + tail;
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

    const std::string exe = installed_exe_path();
    // The paths are quoted, not escaped: a quotation mark inside one would end
    // the quoting and let the rest run as commands.
    if (path->find('"') != std::string::npos || exe.find('"') != std::string::npos)
        throw Failure(FailureKind::failed, "Failed to spawn updater command: a path contains a quotation mark");
    // The file is read once more against the digest of the signed manifest,
    // as the last step before the installer is started on it.
    const auto actual = sha256_file(file);
    if (!actual || !digests_match(*actual, digest))
        throw Failure(FailureKind::failed,
                      "Downloaded update file no longer matches its checksum; it was not installed.");
    errno = 0;
    if (!platform::spawn_detached({"cmd.exe", "/C", install_command(*path, exe)})) {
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
