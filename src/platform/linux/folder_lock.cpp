// Linux: the data folder's flock, and the note file beside it (folder_lock.hpp).
#include "platform/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace cq::platform {
namespace fs = std::filesystem;

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path names the file open as `fd`.
bool names(const fs::path& path, int fd) {
    struct stat held {
    }, now{};
    return fd >= 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &now) == 0 && same_file(held, now);
}

// Opens and locks the note file and writes `note` into it; the descriptor,
// or -1 with `outcome` telling why not.
int take_note_file(const fs::path& file, std::string_view note, LockOutcome& outcome) {
    // Close-on-exec: a started browser must not inherit (and keep) the lock.
    // The note holds the connection token: this user's alone to read.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        outcome = LockOutcome::unavailable;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        outcome = err == EWOULDBLOCK ? LockOutcome::held_elsewhere : LockOutcome::unavailable;
        return -1;
    }
    // A note file made by an earlier version may be open to others.
    if (::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, note.data(), note.size(), 0);
    }
    outcome = LockOutcome::taken;
    return fd;
}

class LinuxFolderLock final : public FolderLock {
public:
    LinuxFolderLock(fs::path folder, std::string note, int folder_fd, int note_fd)
        : folder_(std::move(folder)), note_(std::move(note)), folder_fd_(folder_fd), note_fd_(note_fd) {}
    ~LinuxFolderLock() override {
        if (note_fd_ >= 0) ::close(note_fd_);
        ::close(folder_fd_);
    }
    LinuxFolderLock(const LinuxFolderLock&) = delete;
    LinuxFolderLock& operator=(const LinuxFolderLock&) = delete;

    LockCheck check() override {
        std::lock_guard lock(mutex_);
        if (!names(folder_, folder_fd_))
            return {LockState::lost, "the data folder " + folder_.string() + " was moved, deleted or replaced"};
        const fs::path file = folder_ / kLockFileName;
        if (names(file, note_fd_)) return {};
        // Gone or replaced: the folder's lock still keeps copies of this
        // version out, the note is made again for their message. One that
        // another process holds means a copy that knows only the note runs.
        LockOutcome outcome;
        const int fd = take_note_file(file, note_, outcome);
        if (outcome == LockOutcome::held_elsewhere) return {LockState::lost, "another program holds " + file.string()};
        if (fd < 0) return {};  // cannot be made now (a read-only folder): tried again next time
        const bool had_one = note_fd_ >= 0;
        if (had_one) ::close(note_fd_);
        note_fd_ = fd;
        return {LockState::renewed,
                file.string() + (had_one ? " was deleted or replaced; made again and locked" : " made and locked")};
    }

private:
    std::mutex mutex_;
    const fs::path folder_;
    const std::string note_;
    const int folder_fd_;
    int note_fd_;
};

}  // namespace

FolderLockClaim lock_folder(const fs::path& folder, std::string_view note) {
    FolderLockClaim claim;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        claim.reason = "the folder cannot be opened: " + std::string(std::strerror(errno));
        return claim;
    }
    if (::flock(dir, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(dir);
        if (err == EWOULDBLOCK) claim.outcome = LockOutcome::held_elsewhere;
        else claim.reason = "the folder cannot be locked: " + std::string(std::strerror(err));
        return claim;
    }
    LockOutcome note_outcome;
    const int note_fd = take_note_file(folder / kLockFileName, note, note_outcome);
    if (note_outcome == LockOutcome::held_elsewhere) {
        // A copy that locks only the note file (an earlier version) runs here.
        ::close(dir);
        claim.outcome = LockOutcome::held_elsewhere;
        return claim;
    }
    claim.outcome = LockOutcome::taken;
    claim.lock = std::make_unique<LinuxFolderLock>(folder, std::string(note), dir, note_fd);
    return claim;
}

}  // namespace cq::platform
