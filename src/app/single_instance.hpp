// One running copy per data directory. The first copy holds an advisory lock
// on "copperquill.lock" in the data directory, taken before the store is
// loaded, and writes its port into that file. A second copy never touches the
// store: it reads the first copy's port and points the user there.
#pragma once

#include <filesystem>
#include <optional>

namespace cq {

inline constexpr const char* kLockFileName = "copperquill.lock";

struct InstanceCheck {
    bool first = true;                // this copy holds the lock (or no lock could be made)
    std::optional<int> running_port;  // when another copy runs: its port, if it could be read
};

// Takes the lock for `data_dir`, recording `port`; when another process holds
// it, reads that process's port (waiting briefly for it to be written).
InstanceCheck claim_single_instance(const std::filesystem::path& data_dir, int port);

// "Copperquill is already running at http://127.0.0.1:PORT" (without the
// address when the port is unknown).
std::string already_running_text(std::optional<int> port);

}  // namespace cq
