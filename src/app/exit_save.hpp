// The last word on the store before the process ends (window closed, SIGTERM,
// SIGINT, SIGHUP): a save under way is let finish, changes that never reached
// the store file get one more save, and if that fails too, an emergency copy
// in the first folder that takes it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/file_sink.hpp"
#include "store/store.hpp"

namespace cq {

struct ExitSave {
    // Where the emergency copy is tried, in order (see emergency_copy_folders).
    std::vector<std::filesystem::path> copy_folders;
    // How long a save under way (or the last one) may take before the changes
    // are copied instead.
    std::chrono::milliseconds save_wait{5000};
    FileOps ops = system_file_ops();  // writes the emergency copy
};

// The log folder, then the data folder, the temporary folder and the home
// folder (`home` empty: none), each once.
std::vector<std::filesystem::path> emergency_copy_folders(const std::filesystem::path& log_dir,
                                                          const std::filesystem::path& data_dir,
                                                          const std::filesystem::path& temp_dir,
                                                          const std::filesystem::path& home);

// Waits (at most `save_wait`) for a save under way, then saves once more if
// the store file lacks changes; if that fails or does not finish in time,
// writes the store's text to "data.unsaved-<UTC stamp>.json" in the first of
// `copy_folders` that takes it. Each outcome is written to the crash log.
// Returns the text to show the user when the store file does not hold every
// change, naming where the copy went or saying that none could be made
// (nullopt when the file holds everything). When the changes are on disk, the
// journal is folded into the store file (waited for `save_wait` at most).
std::optional<std::string> save_before_exit(
    const Store& store, const ExitSave& how,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

inline constexpr const char* kUnsavedTitle = "Copperquill \u2014 Changes Not Saved";

}  // namespace cq
