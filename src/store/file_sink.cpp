#include "store/file_sink.hpp"

#include "platform/file_calls.hpp"
#include "store/crc32c.hpp"

#include <fcntl.h>

#include <cerrno>

namespace cq {

const FileOps& system_file_ops() {
    static const FileOps ops{
        .open = platform::open_fd,
        .write = platform::write_fd,
        .fsync = platform::sync_fd,
        .close = platform::close_fd,
        .rename = platform::rename_replacing,
        .reserve = platform::reserve_fd,
        .truncate = platform::truncate_fd,
    };
    return ops;
}

void sync_directory(const FileOps& ops, const std::filesystem::path& dir) {
    platform::sync_folder(dir, ops.open, ops.fsync, ops.close);
}

FileSink::FileSink(const FileOps& ops, const std::filesystem::path& path, Mode mode, std::size_t size)
    : ops_(ops), mode_(mode) {
    const int trunc = mode == Mode::replace ? O_TRUNC : 0;
    fd_ = ops_.open(platform::path_arg(path).c_str(), O_WRONLY | O_CREAT | trunc | platform::open_private, 0600);
    if (fd_ < 0) {
        err_ = errno;
        return;
    }
    if (mode == Mode::in_place && ops_.reserve(fd_, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        err_ = errno;
}

FileSink::~FileSink() {
    stop_writer();
    if (fd_ >= 0) ops_.close(fd_);
}

int FileSink::error() const {
    std::lock_guard lock(mutex_);
    return err_;
}

void FileSink::flush(std::string& buffer) {
    if (buffer.empty()) return;
    if (!writer_.joinable()) writer_ = std::thread([this] { writer_loop(); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !has_pending_; });
    // The writer's previous chunk comes back as this side's next buffer, so
    // two buffers go back and forth and nothing is allocated per chunk.
    pending_.swap(buffer);
    has_pending_ = true;
    buffer.clear();
    changed_.notify_all();
}

void FileSink::writer_loop() {
    std::string chunk;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return has_pending_ || closing_; });
            if (!has_pending_) return;
            chunk.swap(pending_);
            pending_.clear();
            has_pending_ = false;
            changed_.notify_all();
        }
        write_all(chunk);
    }
}

void FileSink::write_all(const std::string& text) {
    const std::size_t start = written_;
    const char* p = text.data();
    std::size_t left = text.size();
    int err = 0;
    {
        std::lock_guard lock(mutex_);
        err = err_;
    }
    while (err == 0 && left > 0) {
        touched_ = true;
        const ssize_t n = ops_.write(fd_, p, left);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    if (err != 0) {
        std::lock_guard lock(mutex_);
        if (err_ == 0) err_ = err;
        return;
    }
    crc_ = crc32c(text, crc_);
    // Let the disk start on this chunk while the next one is being produced,
    // so the closing fsync waits only for the tail. A hint: durability still
    // comes from that fsync.
    if (written_ > start)
        platform::start_writeback(fd_, static_cast<off_t>(start), static_cast<off_t>(written_ - start));
}

void FileSink::stop_writer() {
    if (!writer_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    writer_.join();
}

int FileSink::finish(std::string& rest) {
    stop_writer();  // every handed-over chunk is written first
    write_all(rest);
    rest.clear();
    if (err_ == 0 && mode_ == Mode::in_place && ops_.truncate(fd_, static_cast<off_t>(written_)) != 0) err_ = errno;
    if (err_ == 0 && ops_.fsync(fd_) != 0) err_ = errno;
    if (fd_ >= 0 && ops_.close(fd_) != 0 && err_ == 0) err_ = errno;
    fd_ = -1;
    return err_;
}

}  // namespace cq
