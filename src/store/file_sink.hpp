// Writing the store file: the system calls a save goes through (a seam the
// fault-injection tests replace) and the sink the JSON writer streams into.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "store/json_write.hpp"

namespace cq {

// The system calls a save goes through, each behaving like the call it names
// (-1 and errno on failure). Stores use the real calls; tests put failing ones
// in their place to check what a save does when the disk lets it down.
struct FileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*reserve)(int fd, off_t size);  // allocate disk space, size unchanged
    int (*truncate)(int fd, off_t size);
};
const FileOps& system_file_ops();

// Flushes a folder's entries (a rename or a new file in it) to disk; best effort.
void sync_directory(const FileOps& ops, const std::filesystem::path& dir);

// A file being written in chunks, fsync'd on finish. Errors are kept as errno.
// `replace` creates or truncates the file; `in_place` keeps its bytes until
// they are overwritten, reserves `size` bytes of disk first (so a full disk
// fails before anything changes) and cuts the file to the written length.
//
// Chunks are written by a second thread while the caller produces the next
// one, so serialising and writing a large store overlap; the writes still
// happen one after another, in order, and all before the fsync.
class FileSink : public ChunkSink {
public:
    enum class Mode { replace, in_place };

    FileSink(const FileOps& ops, const std::filesystem::path& path, Mode mode, std::size_t size = 0);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Takes the buffer's text (leaving it empty) to be written.
    void flush(std::string& buffer) override;
    // Writes the rest, syncs and closes; returns 0 or the first errno.
    int finish(std::string& rest);

    int error() const;
    std::size_t written() const { return written_; }  // after finish
    std::uint32_t crc() const { return crc_; }        // CRC-32C of the bytes written; after finish
    bool touched() const { return touched_; }         // a write was attempted; after finish

private:
    void write_all(const std::string& text);  // on the writer thread, or inline
    void writer_loop();
    void stop_writer();

    const FileOps& ops_;
    Mode mode_;
    int fd_ = -1;
    int err_ = 0;
    std::size_t written_ = 0;
    std::uint32_t crc_ = 0;
    bool touched_ = false;

    // Hand-over of one chunk to the writer thread.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    bool has_pending_ = false;
    bool closing_ = false;
    std::thread writer_;
};

}  // namespace cq
