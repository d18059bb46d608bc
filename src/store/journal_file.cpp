#include "store/journal_file.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/file_calls.hpp"
#include "store/crc32c.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "CQJRNL02";
// The form of earlier versions: frames without numbers and without a checksum of their length.
constexpr std::string_view kLegacyMarker = "CQJRNL01";
constexpr std::size_t kLegacyFrameHead = 8;

void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xffu);
}

std::uint64_t get_le(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

bool only_zeros(std::string_view rest) { return rest.find_first_not_of('\0') == std::string_view::npos; }

}  // namespace

StoreStamp stamp_of(std::string_view store_text) { return {store_text.size(), crc32c(store_text)}; }

fs::path journal_path_for(const fs::path& store_file) {
    fs::path p = store_file;
    p.replace_extension("journal");
    return p;
}

fs::path folding_journal_path(const fs::path& journal) {
    fs::path p = journal;
    p += ".folding";
    return p;
}

std::string journal_header(StoreStamp base) {
    std::string h(kMarker);
    put_le(h, base.size, 8);
    put_le(h, base.crc, 4);
    put_le(h, crc32c(h), 4);
    return h;
}

std::string journal_frame(std::string_view payload, std::uint32_t number) {
    std::string f;
    f.reserve(kFrameHeadSize + payload.size());
    put_le(f, payload.size(), 4);
    put_le(f, number, 4);
    put_le(f, crc32c(payload), 4);
    put_le(f, crc32c(f), 4);
    f += payload;
    return f;
}

fs::path prepared_journal_path(const fs::path& journal) {
    fs::path p = journal;
    p += ".new";
    return p;
}

namespace {

std::string record_words(std::size_t index) { return "record " + std::to_string(index + 1); }

// Frames of an earlier version: length, CRC-32C of the payload, payload. A
// damaged length cannot be told from a frame cut short here, so whatever
// reaches the end of the file reads as torn, as it always did.
void scan_legacy_frames(std::string_view text, JournalScan& scan) {
    std::size_t pos = kJournalHeaderSize;
    while (pos < text.size()) {
        const std::size_t left = text.size() - pos;
        bool whole = left >= kLegacyFrameHead;
        std::size_t length = 0;
        if (whole) {
            length = get_le(text, pos, 4);
            whole = length > 0 && length <= left - kLegacyFrameHead &&
                    get_le(text, pos + 4, 4) == crc32c(text.substr(pos + kLegacyFrameHead, length));
        }
        if (!whole) {
            // Cut short at the end, or garbage only to the end: a torn append.
            const bool reaches_end = left < kLegacyFrameHead || length > left - kLegacyFrameHead ||
                                     pos + kLegacyFrameHead + length == text.size();
            if (reaches_end || only_zeros(text.substr(pos))) {
                scan.rest = JournalScan::Rest::torn;
            } else {
                scan.rest = JournalScan::Rest::damaged;
                scan.damage = record_words(scan.records.size()) + " is damaged";
            }
            scan.rest_bytes = left;
            break;
        }
        scan.frame_starts.push_back(pos);
        scan.records.push_back(text.substr(pos + kLegacyFrameHead, length));
        pos += kLegacyFrameHead + length;
    }
    scan.valid_end = scan.rest == JournalScan::Rest::none ? text.size() : pos;
}

// Frames with numbers. Each append is one frame written and fsync'd before
// the next begins, so a crash can only cut the last one short; anything that
// would drop more than one frame's bytes is damage, not a torn tail.
void scan_numbered_frames(std::string_view text, JournalScan& scan) {
    std::size_t pos = kJournalHeaderSize;
    auto stop = [&](JournalScan::Rest rest, std::string damage = {}) {
        scan.rest = rest;
        scan.rest_bytes = text.size() - pos;
        scan.damage = std::move(damage);
    };
    while (pos < text.size()) {
        const std::size_t index = scan.records.size();
        const std::size_t left = text.size() - pos;
        const std::string_view rest = text.substr(pos);
        if (left < kFrameHeadSize) {
            // Cut off inside the head, or zeros where it would be.
            stop(JournalScan::Rest::torn);
            break;
        }
        if (get_le(text, pos + 12, 4) != crc32c(text.substr(pos, 12))) {
            // A head that does not check is torn only when nothing but zero
            // bytes follows what could be the head itself cut short.
            const std::size_t last = rest.find_last_not_of('\0');
            if (last == std::string_view::npos || last < kFrameHeadSize) stop(JournalScan::Rest::torn);
            else if (only_zeros(rest.substr(0, kFrameHeadSize)))
                stop(JournalScan::Rest::damaged, "zero bytes stand in place of " + record_words(index));
            else stop(JournalScan::Rest::damaged, "the length or number of " + record_words(index) + " is damaged");
            break;
        }
        const std::size_t length = get_le(text, pos, 4);
        const auto number = static_cast<std::uint32_t>(get_le(text, pos + 4, 4));
        if (length == 0) {
            stop(JournalScan::Rest::damaged, record_words(index) + " is empty");
            break;
        }
        if (length > left - kFrameHeadSize) {
            // The head is whole and says the frame goes on past the end: an append cut short.
            stop(JournalScan::Rest::torn);
            break;
        }
        const std::size_t end = pos + kFrameHeadSize + length;
        if (get_le(text, pos + 8, 4) != crc32c(text.substr(pos + kFrameHeadSize, length))) {
            if (end == text.size()) stop(JournalScan::Rest::torn);  // the last frame, unfinished
            else stop(JournalScan::Rest::damaged, "the content of " + record_words(index) + " is damaged");
            break;
        }
        const std::uint32_t expected = static_cast<std::uint32_t>(index) + 1;
        if (number != expected) {
            // A whole frame out of its place is never a torn append, even at the end.
            stop(JournalScan::Rest::damaged,
                 record_words(index) + " carries the number " + std::to_string(number) +
                     (number < expected ? ": a record repeated" : ": records missing or out of order"));
            break;
        }
        scan.frame_starts.push_back(pos);
        scan.records.push_back(text.substr(pos + kFrameHeadSize, length));
        pos = end;
    }
    scan.valid_end = scan.rest == JournalScan::Rest::none ? text.size() : pos;
}

}  // namespace

JournalScan scan_journal(std::string_view text, std::optional<StoreStamp> base) {
    JournalScan scan;
    const std::string_view marker = text.substr(0, kMarker.size());
    if (text.size() < kJournalHeaderSize || (marker != kMarker && marker != kLegacyMarker) ||
        get_le(text, 20, 4) != crc32c(text.substr(0, 20))) {
        scan.header = JournalScan::Header::damaged;
        return scan;
    }
    scan.numbered = marker == kMarker;
    scan.base = StoreStamp{get_le(text, 8, 8), static_cast<std::uint32_t>(get_le(text, 16, 4))};
    if (base && scan.base != *base) {
        scan.header = JournalScan::Header::other_store;
        return scan;
    }
    if (scan.numbered) scan_numbered_frames(text, scan);
    else scan_legacy_frames(text, scan);
    return scan;
}

JournalWriter::JournalWriter(const FileOps& ops, fs::path path) : ops_(ops), path_(std::move(path)) {}

JournalWriter::~JournalWriter() { close_file(); }

void JournalWriter::close_file() {
    if (fd_ >= 0) ops_.close(fd_);
    fd_ = -1;
}

void JournalWriter::adopt(std::size_t valid_end, std::uint32_t records) {
    close_file();
    end_ = valid_end;
    next_number_ = records + 1;
    crc_.reset();
    cut_pending_ = true;
    usable_ = true;
}

int JournalWriter::prepare(StoreStamp base) {
    std::string header = journal_header(base);
    prepared_crc_ = crc32c(header);
    FileSink sink(ops_, prepared_journal_path(path_), FileSink::Mode::replace);
    return sink.finish(header);
}

int JournalWriter::install() {
    close_file();
    usable_ = false;
    if (ops_.rename(platform::path_arg(prepared_journal_path(path_)).c_str(), platform::path_arg(path_).c_str()) != 0)
        return errno;
    sync_directory(ops_, path_.parent_path());
    end_ = kJournalHeaderSize;
    next_number_ = 1;
    crc_ = prepared_crc_;
    cut_pending_ = false;
    usable_ = true;
    return 0;
}

int JournalWriter::open_for_append() {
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
    return 0;
}

std::optional<std::string> JournalWriter::read_to_end() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(end_, '\0');
    in.read(text.data(), static_cast<std::streamsize>(end_));
    if (static_cast<std::size_t>(in.gcount()) != end_) return std::nullopt;
    return text;
}

int JournalWriter::rotate(StoreStamp& folded, const std::function<void(std::string_view)>& step) {
    if (!usable_) return EIO;
    // The bytes set aside are exactly the whole records: nothing after end_.
    if (const int err = open_for_append(); err != 0) return err;
    std::optional<std::string> text;
    if (crc_) {
        folded = {end_, *crc_};
    } else {
        text = read_to_end();
        if (!text) return EIO;
        folded = stamp_of(*text);
    }
    if (const int err = prepare(folded); err != 0) return err;
    if (step) step("journal prepared");
    const fs::path folding = folding_journal_path(path_);
    std::error_code ec;
    fs::remove(folding, ec);  // one a finished fold left behind
    fs::create_hard_link(path_, folding, ec);
    if (ec) {
        // No hard links here (a FAT drive): a copy, whole before the journal moves on.
        if (!text) text = read_to_end();
        if (!text) {
            fs::remove(prepared_journal_path(path_), ec);
            return EIO;
        }
        std::string copy = *text;
        FileSink sink(ops_, folding, FileSink::Mode::replace);
        if (const int err = sink.finish(copy); err != 0) {
            fs::remove(folding, ec);
            fs::remove(prepared_journal_path(path_), ec);
            return err;
        }
    }
    sync_directory(ops_, path_.parent_path());
    if (step) step("journal linked");
    if (const int err = install(); err != 0) {
        // Still the old journal, whole, in place: it goes on.
        fs::remove(prepared_journal_path(path_), ec);
        adopt(folded.size, next_number_ - 1);
        return err;
    }
    return 0;
}

int JournalWriter::prepare_rebased(StoreStamp base) {
    if (!usable_) return EIO;
    if (const int err = open_for_append(); err != 0) return err;
    const std::optional<std::string> text = read_to_end();
    if (!text || text->size() < kJournalHeaderSize) return EIO;
    std::string rebased = journal_header(base);
    rebased.append(*text, kJournalHeaderSize);
    prepared_crc_ = crc32c(rebased);
    FileSink sink(ops_, prepared_journal_path(path_), FileSink::Mode::replace);
    return sink.finish(rebased);
}

int JournalWriter::install_rebased() {
    const std::size_t end = end_;
    const std::uint32_t next = next_number_;
    if (const int err = install(); err != 0) return err;
    end_ = end;  // the new header is as long as the old
    next_number_ = next;
    return 0;
}

int JournalWriter::append(std::string_view payload) {
    if (!usable_) return EIO;
    // A journal this long is never reached (it is folded at 64 MB at most);
    // the store then writes itself whole, which starts a new one.
    if (next_number_ == UINT32_MAX) {
        usable_ = false;
        return EOVERFLOW;
    }
    if (const int err = open_for_append(); err != 0) return err;
    const std::string frame = journal_frame(payload, next_number_);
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
    ++next_number_;
    if (crc_) crc_ = crc32c(frame, *crc_);
    return 0;
}

}  // namespace cq
