// Linux implementation of the store's file calls: the system calls themselves.
#include "platform/file_calls.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cq::platform {

std::string path_arg(const std::filesystem::path& path) { return path.string(); }

const int open_private = O_CLOEXEC;

int open_fd(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t write_fd(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int sync_fd(int fd) { return ::fsync(fd); }
int close_fd(int fd) { return ::close(fd); }
int rename_replacing(const char* from, const char* to) { return ::rename(from, to); }
int reserve_fd(int fd, off_t size) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size); }
int truncate_fd(int fd, off_t size) { return ::ftruncate(fd, size); }

void start_writeback(int fd, off_t offset, off_t length) {
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

void sync_folder(const std::filesystem::path& dir, int (*open)(const char*, int, mode_t), int (*sync)(int),
                 int (*close)(int)) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    sync(fd);
    close(fd);
}

// The file's pages are mapped over a reservation of zero pages one padding
// longer, so the bytes after its end read as zeros wherever the end falls.
MappedFile::MappedFile(const std::filesystem::path& file, std::size_t padding) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t total = (size + padding + page - 1) / page * page;
    void* area = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) {
        ::close(fd);
        return;
    }
    void* text = ::mmap(area, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) {
        ::munmap(area, total);
        return;
    }
    data_ = static_cast<const char*>(text);
    size_ = size;
    mapped_ = total;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), mapped_);
}

bool read_only_file(const std::filesystem::path& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

}  // namespace cq::platform
