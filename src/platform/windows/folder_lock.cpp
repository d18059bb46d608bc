// Windows: "copperquill.lock" held without FILE_SHARE_DELETE and locked with
// LockFileEx (folder_lock.hpp).
#include "platform/folder_lock.hpp"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/platform.hpp"
#include "platform/windows/text.hpp"

namespace cq::platform {
namespace fs = std::filesystem;

namespace {

// Takes the lock file and writes `note` into it; the handle, or
// INVALID_HANDLE_VALUE with `outcome` and `reason` telling why not.
HANDLE take_lock_file(const fs::path& file, std::string_view note, LockOutcome& outcome, std::string& reason) {
    // Not inherited by started processes: a browser must not keep the lock.
    // Others may read and write it (a second copy reads the port), never
    // delete or rename it: the sharing mode leaves FILE_SHARE_DELETE out.
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD err = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 20; ++attempt) {
        h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) break;
        err = ::GetLastError();
        // Open elsewhere with delete access for a moment (a scanner, a
        // deletion under way): asked again shortly.
        if (err != ERROR_SHARING_VIOLATION) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (h == INVALID_HANDLE_VALUE) {
        outcome = LockOutcome::unavailable;
        reason = "the lock file " + path_to_utf8(file) + " cannot be opened: " + win::error_text(err);
        return h;
    }
    // Windows locks keep others from reading the bytes they cover, so the lock
    // covers one byte far past the end: a second copy can still read the port.
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 1;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        err = ::GetLastError();
        ::CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
            outcome = LockOutcome::held_elsewhere;
        } else {
            outcome = LockOutcome::unavailable;
            reason = "the lock file " + path_to_utf8(file) + " cannot be locked: " + win::error_text(err);
        }
        return INVALID_HANDLE_VALUE;
    }
    LARGE_INTEGER zero{};
    if (::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && ::SetEndOfFile(h)) {
        DWORD written = 0;
        ::WriteFile(h, note.data(), static_cast<DWORD>(note.size()), &written, nullptr);
    }
    outcome = LockOutcome::taken;
    return h;
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

class WindowsFolderLock final : public FolderLock {
public:
    WindowsFolderLock(fs::path file, std::string note, HANDLE held)
        : file_(std::move(file)), note_(std::move(note)), held_(held) {}
    ~WindowsFolderLock() override { ::CloseHandle(held_); }
    WindowsFolderLock(const WindowsFolderLock&) = delete;
    WindowsFolderLock& operator=(const WindowsFolderLock&) = delete;

    LockCheck check() override {
        std::lock_guard lock(mutex_);
        // No access asked: opening the path only to learn which file it names.
        HANDLE now = ::CreateFileW(file_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (now != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION a{}, b{};
            const bool same =
                ::GetFileInformationByHandle(held_, &a) && ::GetFileInformationByHandle(now, &b) && same_file(a, b);
            ::CloseHandle(now);
            if (same) return {};
            return {LockState::lost, path_to_utf8(file_) + " is another file than the one locked"};
        }
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_NOT_FOUND)
            return {LockState::lost, path_to_utf8(file_) + " cannot be found again: " + win::error_text(err)};
        // The file went although it could not be deleted (a system that
        // ignores sharing modes): taken again when no other copy took it.
        LockOutcome outcome;
        std::string reason;
        HANDLE again = take_lock_file(file_, note_, outcome, reason);
        if (again == INVALID_HANDLE_VALUE)
            return {LockState::lost,
                    outcome == LockOutcome::held_elsewhere ? "another program holds " + path_to_utf8(file_) : reason};
        ::CloseHandle(held_);
        held_ = again;
        return {LockState::renewed, path_to_utf8(file_) + " was deleted; made again and locked"};
    }

private:
    std::mutex mutex_;
    const fs::path file_;
    const std::string note_;
    HANDLE held_;
};

}  // namespace

FolderLockClaim lock_folder(const fs::path& folder, std::string_view note) {
    FolderLockClaim claim;
    const fs::path file = folder / kLockFileName;
    HANDLE h = take_lock_file(file, note, claim.outcome, claim.reason);
    if (h != INVALID_HANDLE_VALUE) claim.lock = std::make_unique<WindowsFolderLock>(file, std::string(note), h);
    return claim;
}

}  // namespace cq::platform
