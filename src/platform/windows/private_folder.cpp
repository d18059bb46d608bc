#include "platform/private_folder.hpp"

#include <windows.h>

#include <system_error>

#include "platform/platform.hpp"

namespace cq::platform {

namespace fs = std::filesystem;

fs::path user_cache_dir() {
    if (auto local = env("LOCALAPPDATA"); local && !local->empty()) return path_from_utf8(*local);
    fs::path home = home_dir();
    return home.empty() ? fs::path() : home / "AppData" / "Local";
}

FolderCheck check_private_folder(const fs::path& dir) {
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {FolderCheck::unusable, std::system_category().message(static_cast<int>(::GetLastError()))};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {FolderCheck::unusable, "it is not a folder"};
    // The folder and the program's folder above it ("Copperquill\updates"):
    // a junction at either would put the files where it leads.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return {FolderCheck::open_to_others, "it is a link to another folder"};
    if (const fs::path parent = dir.parent_path(); !parent.empty()) {
        const DWORD above = ::GetFileAttributesW(parent.c_str());
        if (above == INVALID_FILE_ATTRIBUTES) return {FolderCheck::unusable, "the folder above it cannot be read"};
        if ((above & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return {FolderCheck::open_to_others, "the folder above it is a link to another folder"};
    }
    return {FolderCheck::private_to_user, {}};
}

FolderCheck make_private_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);  // a failure shows in the check
    return check_private_folder(dir);
}

}  // namespace cq::platform
