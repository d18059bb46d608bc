// Windows implementation of the store's file calls: the C runtime's
// descriptors over wide paths, with the Windows calls where the runtime has
// no equivalent (flush to disk, replacing rename, disk allocation).
#include "platform/file_calls.hpp"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/platform.hpp"
#include "platform/windows/text.hpp"

namespace cq::platform {

namespace {
// The errno closest to a failed Windows call's code.
int errno_of(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return ENOSYS;
        default: return EIO;
    }
}

int fail_with(DWORD code) {
    errno = errno_of(code);
    return -1;
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }
}  // namespace

std::string path_arg(const std::filesystem::path& path) { return path_to_utf8(path); }

const int open_private = _O_NOINHERIT | _O_BINARY;

int open_fd(const char* path, int flags, mode_t mode) {
    // Windows knows only the owner's write permission: a mode without it
    // makes a read-only file.
    const int pmode = _S_IREAD | ((mode & 0200) != 0 ? _S_IWRITE : 0);
    return ::_wopen(win::widen(path).c_str(), flags | _O_BINARY, pmode);
}

ssize_t write_fd(int fd, const void* data, size_t size) {
    // _write takes an unsigned int count; a shorter write is a partial write.
    const unsigned int chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
    return ::_write(fd, data, chunk);
}

int sync_fd(int fd) {
    const HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return ::FlushFileBuffers(h) ? 0 : fail_with(::GetLastError());
}

int close_fd(int fd) { return ::_close(fd); }

int rename_replacing(const char* from, const char* to) {
    if (::MoveFileExW(win::widen(from).c_str(), win::widen(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return fail_with(::GetLastError());
}

int reserve_fd(int fd, off_t size) {
    const HANDLE h = handle_of(fd);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    FILE_ALLOCATION_INFO info{};
    info.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(h, FileAllocationInfo, &info, sizeof info)) return 0;
    return fail_with(::GetLastError());
}

int truncate_fd(int fd, off_t size) {
    const errno_t err = ::_chsize_s(fd, static_cast<long long>(size));
    if (err == 0) return 0;
    errno = err;
    return -1;
}

void start_writeback(int, off_t, off_t) {
    // Windows has no per-range write-back request; the closing flush does all.
}

void sync_folder(const std::filesystem::path&, int (*)(const char*, int, mode_t), int (*)(int), int (*)(int)) {}

bool read_only_file(const std::filesystem::path& file) {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Not mapped: the store file is read into memory instead.
MappedFile::MappedFile(const std::filesystem::path&, std::size_t) {}
MappedFile::~MappedFile() = default;

}  // namespace cq::platform
