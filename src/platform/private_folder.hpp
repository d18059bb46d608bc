// Folders that only this user can change, for files the program later hands
// to another program to run (the downloaded update installer), and the
// per-user folder for such files.
#pragma once

#include <filesystem>
#include <string>

namespace cq::platform {

// The per-user folder for files that can be fetched again ("" when unknown):
// Linux: $XDG_CACHE_HOME when absolute, else ~/.cache; Windows: the local
// application data folder (%LOCALAPPDATA%, else the profile's AppData\Local).
std::filesystem::path user_cache_dir();

struct FolderCheck {
    enum Outcome {
        private_to_user,  // only this user (and the system's administrators) can change what is in it
        unusable,         // missing, not a folder, or not creatable
        open_to_others,   // another user could put or replace files in it
    } outcome;
    std::string problem;  // for unusable and open_to_others: what is wrong, in words
};

// Creates `dir` when missing (its parents too) and checks it (below).
// Linux: the folder itself is made with mode 0700.
FolderCheck make_private_folder(const std::filesystem::path& dir);

// Whether `dir` is a folder only this user can change. Linux: a real folder
// (not a symbolic link), owned by this user, and neither group nor others may
// write it. Windows: a real folder, neither it nor the folder above it a
// junction or other reparse point (which could lead into a shared folder); a
// new folder takes its access
// rules from its parent, the user's own local application data folder,
// which grants this user, the system and administrators alone.
FolderCheck check_private_folder(const std::filesystem::path& dir);

}  // namespace cq::platform
