// The low-level file calls the store's saves and journal go through, with
// POSIX meanings on every system: descriptors, -1 and errno on failure. Paths
// are UTF-8 text (path_arg), which Windows receives as UTF-16.
//   Linux:   open, write, fsync, rename, fallocate, ftruncate, fstat.
//   Windows: _wopen in binary mode, _write, FlushFileBuffers, MoveFileExW
//            (replace, write-through), the allocation size, _chsize_s.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace cq::platform {

// A path as the calls below take it.
std::string path_arg(const std::filesystem::path& path);

// Added to open flags: the descriptor is not inherited by started processes
// (O_CLOEXEC; O_NOINHERIT on Windows, which also opens in binary mode).
extern const int open_private;

int open_fd(const char* path, int flags, mode_t mode);
ssize_t write_fd(int fd, const void* data, size_t size);
// Flushes the file's data and size to the disk.
int sync_fd(int fd);
int close_fd(int fd);
// Moves `from` onto `to` in one step, replacing a file there.
int rename_replacing(const char* from, const char* to);
// Allocates `size` bytes of disk for the file without changing its length.
int reserve_fd(int fd, off_t size);
int truncate_fd(int fd, off_t size);
// Asks the system to start writing `length` bytes from `offset` to disk now;
// a hint that may do nothing.
void start_writeback(int fd, off_t offset, off_t length);

// Flushes a folder's entries (a rename or a new file in it) to disk through
// the given open/sync/close; best effort. Windows has no such step: NTFS
// journals its folder changes itself, and the rename is write-through.
void sync_folder(const std::filesystem::path& dir, int (*open)(const char*, int, mode_t), int (*sync)(int),
                 int (*close)(int));

// A whole file mapped into memory for reading, followed by at least
// `padding` readable zero bytes; data() is null when the system or the file
// does not allow it (Windows, an empty file, a failed call), and the caller
// then reads the file instead. The mapping shows the file as it was opened:
// the store replaces its file by a rename, never writing into the one read.
class MappedFile {
public:
    MappedFile(const std::filesystem::path& file, std::size_t padding);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // bytes of address space held, padding included
};

// A regular file with no write permission for anyone (Windows: the read-only
// attribute).
bool read_only_file(const std::filesystem::path& file);

}  // namespace cq::platform
