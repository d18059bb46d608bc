// The last word on the store before the process ends (window closed, SIGTERM,
// SIGINT): changes that never reached the store file get one more save, and
// if that fails too, an emergency copy in the log folder.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "store/store.hpp"

namespace cq {

// When the store is saved, folds its journal into the store file. Otherwise saves once more; if that
// fails, writes the store's text to "data.unsaved-<UTC stamp>.json" in
// `log_dir`. Each outcome is written to the crash log. Returns the text to
// show the user when the store file does not hold every change (nullopt when
// it does).
std::optional<std::string> save_before_exit(const Store& store, const std::filesystem::path& log_dir,
                                            std::chrono::system_clock::time_point now =
                                                std::chrono::system_clock::now());

inline constexpr const char* kUnsavedTitle = "Copperquill \u2014 Changes Not Saved";

}  // namespace cq
