// The updater's shared status, behind its own mutex.
#pragma once

#include <mutex>
#include <string>

namespace cq {

inline constexpr const char* kAppVersion = "1.1.0";

struct UpdaterStatus {
    mutable std::mutex mutex;
    std::string current_version = kAppVersion;
    std::string latest_version = kAppVersion;
    std::string state = "idle";
    bool auto_update = true;
};

}  // namespace cq
