// The lock that keeps one running copy per data folder.
//
// Linux: an exclusive flock on the data folder itself (a descriptor of the
// directory, held until the process ends). Nothing inside the folder can be
// deleted or renamed to free it, and a check compares the folder the path
// names now with the one locked, so a folder moved away or replaced is
// noticed. Beside it the note file "copperquill.lock" holds the running
// copy's port and connection token for a second start (mode 0600: this user
// alone reads it), and is flock'ed as well (which copies of
// before this lock, and other machines sharing the folder over NFS, take
// for the lock); deleted or replaced, it is made again by the next check.
//
// Windows: "copperquill.lock", in the data folder under the user's own
// application data (which grants this user, the system and administrators
// alone), is opened without FILE_SHARE_DELETE, so that
// while it is held nobody can delete or rename it (nor the folder it is in),
// and locked with LockFileEx. A check compares the file the path names with
// the one held.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace cq::platform {

inline constexpr const char* kLockFileName = "copperquill.lock";

enum class LockOutcome { taken, held_elsewhere, unavailable };

enum class LockState {
    held,     // the path still names what is locked
    renewed,  // the note file was gone or replaced, and is made and locked again
    lost,     // the folder (Windows: the lock file) is no longer the one locked
};

struct LockCheck {
    LockState state = LockState::held;
    std::string reason;  // what happened, for renewed and lost
};

// A lock taken on a data folder; released when destroyed (or the process ends).
class FolderLock {
public:
    virtual ~FolderLock() = default;
    // Whether the lock still guards the folder its path names; makes the note
    // file again when it was deleted. Safe to call from any thread.
    virtual LockCheck check() = 0;
};

struct FolderLockClaim {
    LockOutcome outcome = LockOutcome::unavailable;
    std::unique_ptr<FolderLock> lock;  // when taken
    std::string reason;                // when unavailable: why, in the system's words
};

// Takes the lock of `folder` without waiting; `note` (port and token) is written
// into the lock file once it is held. held_elsewhere when another process
// holds it; unavailable when no lock can be had here (the folder cannot be
// opened, the file system has no locks).
FolderLockClaim lock_folder(const std::filesystem::path& folder, std::string_view note);

}  // namespace cq::platform
