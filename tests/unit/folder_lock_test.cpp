// The data folder's lock on Linux: what deleting, replacing or moving things
// under a running copy does to it. Two locks within this process stand for
// two copies (an flock belongs to the open file, not to the process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "platform/folder_lock.hpp"
#include "unit/store_fixtures.hpp"

namespace cq::platform {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The note file's lock as a copy of before this lock took it (flock on
// copperquill.lock only); released when destroyed.
struct NoteOnlyLock {
    int fd = -1;
    explicit NoteOnlyLock(const fs::path& file) {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~NoteOnlyLock() {
        if (fd >= 0) ::close(fd);
    }
    bool held() const { return fd >= 0; }
};

TEST(FolderLock, ASecondCopyIsRefusedEvenWithTheLockFileDeleted) {
    TempDir tmp;
    const fs::path note = tmp.path / kLockFileName;
    FolderLockClaim first = lock_folder(tmp.path, "19280\n");
    ASSERT_EQ(first.outcome, LockOutcome::taken) << first.reason;
    EXPECT_EQ(read_file(note), "19280\n");
    EXPECT_EQ(lock_folder(tmp.path, "19281\n").outcome, LockOutcome::held_elsewhere);

    fs::remove(note);
    EXPECT_EQ(lock_folder(tmp.path, "19281\n").outcome, LockOutcome::held_elsewhere)
        << "the folder itself is locked, not the file";
    EXPECT_FALSE(fs::exists(note)) << "a refused copy leaves the folder alone";

    // The next check makes the note again, with the running copy's port, and locks it.
    const LockCheck renewed = first.lock->check();
    EXPECT_EQ(renewed.state, LockState::renewed);
    EXPECT_NE(renewed.reason.find("deleted or replaced"), std::string::npos) << renewed.reason;
    EXPECT_EQ(read_file(note), "19280\n");
    EXPECT_FALSE(NoteOnlyLock(note).held());
    EXPECT_EQ(first.lock->check().state, LockState::held);

    // Released with the lock: the next copy takes it.
    first.lock.reset();
    EXPECT_EQ(lock_folder(tmp.path, "19282\n").outcome, LockOutcome::taken);
}

TEST(FolderLock, AReplacedLockFileIsTakenAgainUnlessAnotherProgramHoldsIt) {
    TempDir tmp;
    const fs::path note = tmp.path / kLockFileName;
    FolderLockClaim claim = lock_folder(tmp.path, "19280\n");
    ASSERT_EQ(claim.outcome, LockOutcome::taken) << claim.reason;

    // A file moved over it (a sync tool, a restore of the folder).
    write_file(tmp.path / "other", "junk");
    fs::rename(tmp.path / "other", note);
    EXPECT_EQ(claim.lock->check().state, LockState::renewed);
    EXPECT_EQ(read_file(note), "19280\n");
    EXPECT_FALSE(NoteOnlyLock(note).held());

    // One that a program locking only the file holds: that program runs on
    // this folder too, and this copy must stop writing.
    write_file(tmp.path / "other", "");
    NoteOnlyLock older(tmp.path / "other");
    ASSERT_TRUE(older.held());
    fs::rename(tmp.path / "other", note);
    const LockCheck lost = claim.lock->check();
    EXPECT_EQ(lost.state, LockState::lost);
    EXPECT_NE(lost.reason.find("another program holds"), std::string::npos) << lost.reason;
}

TEST(FolderLock, AFolderMovedAwayOrReplacedIsNoLongerHeld) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "moved away");
        TempDir tmp;
        const fs::path folder = tmp.path / "Copperquill";
        fs::create_directories(folder);
        FolderLockClaim claim = lock_folder(folder, "19280\n");
        ASSERT_EQ(claim.outcome, LockOutcome::taken) << claim.reason;
        EXPECT_EQ(claim.lock->check().state, LockState::held);

        fs::rename(folder, tmp.path / "Copperquill.moved");
        if (replaced) fs::create_directories(folder);
        const LockCheck lost = claim.lock->check();
        EXPECT_EQ(lost.state, LockState::lost);
        EXPECT_NE(lost.reason.find("was moved, deleted or replaced"), std::string::npos) << lost.reason;
        EXPECT_EQ(claim.lock->check().state, LockState::lost) << "and stays so";
        // The folder at the path now is free for a copy started on it.
        if (replaced) {
            EXPECT_EQ(lock_folder(folder, "19281\n").outcome, LockOutcome::taken);
        }
    }
}

TEST(FolderLock, ACopyThatLocksOnlyTheFileKeepsANewOneOut) {
    TempDir tmp;
    {
        NoteOnlyLock older(tmp.path / kLockFileName);
        ASSERT_TRUE(older.held());
        EXPECT_EQ(lock_folder(tmp.path, "19280\n").outcome, LockOutcome::held_elsewhere);
    }
    // Refused, it did not keep the folder locked.
    EXPECT_EQ(lock_folder(tmp.path, "19280\n").outcome, LockOutcome::taken);
}

TEST(FolderLock, AFolderThatCannotBeOpenedHasNoLock) {
    TempDir tmp;
    const FolderLockClaim claim = lock_folder(tmp.path / "missing", "19280\n");
    EXPECT_EQ(claim.outcome, LockOutcome::unavailable);
    EXPECT_EQ(claim.lock, nullptr);
    EXPECT_NE(claim.reason.find("No such file or directory"), std::string::npos) << claim.reason;
}

}  // namespace
}  // namespace cq::platform
