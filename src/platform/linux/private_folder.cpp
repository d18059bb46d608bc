#include "platform/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/platform.hpp"

namespace cq::platform {

namespace fs = std::filesystem;

fs::path user_cache_dir() {
    if (auto value = env("XDG_CACHE_HOME")) {
        fs::path dir = path_from_utf8(*value);
        if (dir.is_absolute()) return dir;
    }
    fs::path home = home_dir();
    return home.empty() ? fs::path() : home / ".cache";
}

FolderCheck check_private_folder(const fs::path& dir) {
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return {FolderCheck::unusable, std::generic_category().message(errno)};
    if (S_ISLNK(st.st_mode)) return {FolderCheck::open_to_others, "it is a symbolic link"};
    if (!S_ISDIR(st.st_mode)) return {FolderCheck::unusable, "it is not a folder"};
    if (st.st_uid != ::geteuid()) return {FolderCheck::open_to_others, "it belongs to another user"};
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return {FolderCheck::open_to_others, "other users may write in it"};
    return {FolderCheck::private_to_user, {}};
}

FolderCheck make_private_folder(const fs::path& dir) {
    std::error_code ec;
    if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);  // a failure shows below
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {FolderCheck::unusable, std::generic_category().message(errno)};
    return check_private_folder(dir);
}

}  // namespace cq::platform
