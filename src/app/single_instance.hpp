// One running copy per data directory. The first copy takes the folder's
// lock (platform/folder_lock.hpp) before the store is loaded, and writes its
// port and its connection token (api/page_access.hpp) into "copperquill.lock",
// a file only this user may read. A second copy never touches the store: it
// reads the first copy's port and token and points the user there.
//
// The store writes only while the lock holds: before every change, save and
// fold, and every few seconds, the store's write guard asks the lock whether
// the data folder is still the one locked. A lock file deleted meanwhile is
// made again; a folder moved away or replaced (or a lock file another
// program now holds) stops every write for good, said in the store status.
// Where no lock can be had at all, the copy runs read-only from the start.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_lock.hpp"
#include "store/store.hpp"

namespace cq {

// How a lock is taken: the platform's, replaced in tests.
using LockTaker = std::function<platform::FolderLockClaim(const std::filesystem::path& folder, std::string_view note)>;

struct InstanceCheck {
    bool first = true;                // no other copy runs on this folder
    std::optional<int> running_port;  // when another copy runs: its port, if it could be read
    std::string running_token;        // and its connection token ("" when the note holds none)
    // The lock this copy holds; null when another copy runs, or when none
    // could be had (then `no_lock` tells why).
    std::shared_ptr<platform::FolderLock> lock;
    std::string no_lock;
};

// Takes the lock for `data_dir`, recording `port` and `token` ("PORT\nTOKEN\n");
// when another process holds it, reads that process's port and token (waiting
// briefly for them to be written, or made again after the file was deleted).
InstanceCheck claim_single_instance(const std::filesystem::path& data_dir, int port,
                                    const LockTaker& take = platform::lock_folder, std::string_view token = {});

// The store's write guard for a copy that goes on (check.first): while the
// lock holds, writing is allowed (a renewed lock file is told to `log`);
// once it is lost, or when there was none, the reason for the user.
WriteGate::Guard instance_write_guard(const InstanceCheck& check, const std::filesystem::path& data_dir, LoadLog log);

// "Copperquill is already running at http://127.0.0.1:PORT/?token=TOKEN"
// (the address without the token when none is known, and none when the port
// is unknown).
std::string already_running_text(std::optional<int> port, std::string_view token = {});

// The address a second start opens: the running copy's page with its token.
std::string running_copy_address(int port, std::string_view token);

}  // namespace cq
