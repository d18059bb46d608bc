// The two per-user folders: the data directory (data.json, the instance lock)
// and the log directory (crash.log, the web view profile). Both are looked up
// afresh from the environment on every call and created with their parents;
// a failure to create them is ignored (later file operations report their own).
#pragma once

#include <filesystem>

namespace cq {

// First rule that applies:
//   $APPDATA/Copperquill, $LOCALAPPDATA/Copperquill, $USERPROFILE/.copperquill,
//   $XDG_DATA_HOME/Copperquill, ~/.local/share/Copperquill, <temp>/Copperquill.
// APPDATA, LOCALAPPDATA and USERPROFILE count as set when they hold valid UTF-8,
// even when empty (an empty value gives a folder relative to the working
// directory). XDG_DATA_HOME counts only when it is an absolute path.
std::filesystem::path data_dir();

// First rule that applies:
//   $LOCALAPPDATA/Copperquill, $APPDATA/Copperquill,
//   $XDG_STATE_HOME/Copperquill, ~/.local/state/Copperquill, <temp>/Copperquill.
std::filesystem::path log_dir();

// The store file inside the data directory.
inline constexpr const char* kStoreFileName = "data.json";

}  // namespace cq
