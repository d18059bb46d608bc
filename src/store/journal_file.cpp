#include "store/journal_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/file_calls.hpp"
#include "store/crc32c.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "CQJRNL01";
constexpr std::size_t kFrameHead = 8;

void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xffu);
}

std::uint64_t get_le(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

bool only_zeros(std::string_view rest) {
    return rest.find_first_not_of('\0') == std::string_view::npos;
}

}  // namespace

StoreStamp stamp_of(std::string_view store_text) { return {store_text.size(), crc32c(store_text)}; }

fs::path journal_path_for(const fs::path& store_file) {
    fs::path p = store_file;
    p.replace_extension("journal");
    return p;
}

std::string journal_header(StoreStamp base) {
    std::string h(kMarker);
    put_le(h, base.size, 8);
    put_le(h, base.crc, 4);
    put_le(h, crc32c(h), 4);
    return h;
}

std::string journal_frame(std::string_view payload) {
    std::string f;
    f.reserve(kFrameHead + payload.size());
    put_le(f, payload.size(), 4);
    put_le(f, crc32c(payload), 4);
    f += payload;
    return f;
}

JournalScan scan_journal(std::string_view text, StoreStamp base) {
    JournalScan scan;
    if (text.size() < kJournalHeaderSize || text.substr(0, kMarker.size()) != kMarker ||
        get_le(text, 20, 4) != crc32c(text.substr(0, 20))) {
        scan.header = JournalScan::Header::damaged;
        return scan;
    }
    if (StoreStamp{get_le(text, 8, 8), static_cast<std::uint32_t>(get_le(text, 16, 4))} != base) {
        scan.header = JournalScan::Header::other_store;
        return scan;
    }
    std::size_t pos = kJournalHeaderSize;
    while (pos < text.size()) {
        const std::size_t left = text.size() - pos;
        bool whole = left >= kFrameHead;
        std::size_t length = 0;
        if (whole) {
            length = get_le(text, pos, 4);
            whole = length > 0 && length <= left - kFrameHead &&
                    get_le(text, pos + 4, 4) == crc32c(text.substr(pos + kFrameHead, length));
        }
        if (!whole) {
            // Cut short at the end, or garbage only to the end: a torn append.
            const bool reaches_end = left < kFrameHead || length > left - kFrameHead ||
                                     pos + kFrameHead + length == text.size();
            scan.rest = reaches_end || only_zeros(text.substr(pos)) ? JournalScan::Rest::torn
                                                                     : JournalScan::Rest::damaged;
            scan.rest_bytes = left;
            break;
        }
        scan.records.push_back(text.substr(pos + kFrameHead, length));
        pos += kFrameHead + length;
    }
    scan.valid_end = pos;
    if (scan.rest == JournalScan::Rest::none) scan.valid_end = text.size();
    return scan;
}

JournalWriter::JournalWriter(const FileOps& ops, fs::path path) : ops_(ops), path_(std::move(path)) {}

JournalWriter::~JournalWriter() { close_file(); }

void JournalWriter::close_file() {
    if (fd_ >= 0) ops_.close(fd_);
    fd_ = -1;
}

void JournalWriter::adopt(std::size_t valid_end) {
    close_file();
    end_ = valid_end;
    cut_pending_ = true;
    usable_ = true;
}

namespace {
fs::path prepared_path(const fs::path& journal) {
    fs::path p = journal;
    p += ".new";
    return p;
}
}  // namespace

int JournalWriter::prepare(StoreStamp base) {
    std::string header = journal_header(base);
    FileSink sink(ops_, prepared_path(path_), FileSink::Mode::replace);
    return sink.finish(header);
}

int JournalWriter::install() {
    close_file();
    usable_ = false;
    if (ops_.rename(platform::path_arg(prepared_path(path_)).c_str(), platform::path_arg(path_).c_str()) != 0) return errno;
    sync_directory(ops_, path_.parent_path());
    end_ = kJournalHeaderSize;
    cut_pending_ = false;
    usable_ = true;
    return 0;
}

int JournalWriter::append(std::string_view payload) {
    if (!usable_) return EIO;
    if (fd_ < 0) {
        fd_ = ops_.open(platform::path_arg(path_).c_str(), O_WRONLY | O_APPEND | platform::open_private, 0600);
        if (fd_ < 0) {
            usable_ = false;
            return errno;
        }
    }
    if (cut_pending_) {
        if (ops_.truncate(fd_, static_cast<off_t>(end_)) != 0) {
            const int err = errno;
            usable_ = false;
            close_file();
            return err;
        }
        cut_pending_ = false;
    }
    const std::string frame = journal_frame(payload);
    const char* p = frame.data();
    std::size_t left = frame.size();
    int err = 0;
    while (left > 0) {
        const ssize_t n = ops_.write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (err == 0 && ops_.fsync(fd_) != 0) err = errno;
    if (err != 0) {
        // What reached the disk is unknown: a record cut off here would read
        // as a torn tail, but nothing more may follow it.
        ops_.truncate(fd_, static_cast<off_t>(end_));
        usable_ = false;
        close_file();
        return err;
    }
    end_ += frame.size();
    return 0;
}

}  // namespace cq
