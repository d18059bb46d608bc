// The journal beside the store file ("data.journal"): the changes saved since
// the store file was last written whole, so that a save writes what changed
// and not the whole store.
//
// Layout: a header of 24 bytes ("CQJRNL01", the size of the store file the
// journal extends as u64, its CRC-32C as u32, the CRC-32C of those 20 bytes as
// u32), then one record per save: payload length (u32), CRC-32C of the
// payload (u32), payload. Integers are little-endian. A journal is only ever
// created whole (temporary file, fsync, rename), so its header is never torn;
// a record is appended and fsync'd before the save it holds is answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_sink.hpp"

namespace cq {

// Which store file a journal extends.
struct StoreStamp {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    bool operator==(const StoreStamp&) const = default;
};
StoreStamp stamp_of(std::string_view store_text);

inline constexpr std::size_t kJournalHeaderSize = 24;

std::filesystem::path journal_path_for(const std::filesystem::path& store_file);

// The header of a journal extending `base`.
std::string journal_header(StoreStamp base);
// One record as it is appended.
std::string journal_frame(std::string_view payload);

// What a journal's bytes hold, read against the store file they should extend.
struct JournalScan {
    enum class Header {
        ok,           // extends the store file: its records apply
        damaged,      // too short, wrong marker or checksum: unusable as a whole
        other_store,  // extends an earlier store file (left by a crash during a compaction)
    };
    Header header = Header::ok;
    std::vector<std::string_view> records;  // payloads of the whole records, in order (views into the text)
    std::size_t valid_end = 0;              // end of the last whole record (header end when none)
    // After the last whole record: nothing, a torn tail (a record cut short or
    // unfinished by a crash, reaching the end of the file or followed only by
    // zero bytes), or a damaged record with more after it.
    enum class Rest { none, torn, damaged } rest = Rest::none;
    std::size_t rest_bytes = 0;  // bytes after valid_end
};
JournalScan scan_journal(std::string_view text, StoreStamp base);

// Appends records to the journal, each fsync'd. Any failure leaves the writer
// unusable until a new journal is installed: the store then writes itself
// whole, which also starts the journal afresh.
class JournalWriter {
public:
    JournalWriter(const FileOps& ops, std::filesystem::path path);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Continues the journal on disk, whose whole records end at `valid_end`
    // (bytes after it are cut off before the next append).
    void adopt(std::size_t valid_end);
    // Writes a new journal extending `base` to "<journal>.new" (fsync'd);
    // returns 0 or the errno of the failure.
    int prepare(StoreStamp base);
    // Puts the prepared journal in place (rename, fsync of the folder) and
    // continues it; returns 0 or the errno.
    int install();

    // Appends one record and fsyncs it; returns 0 or the errno.
    int append(std::string_view payload);

    bool usable() const { return usable_; }
    std::size_t size() const { return end_; }  // bytes of the journal, header included
    const std::filesystem::path& path() const { return path_; }

private:
    void close_file();

    const FileOps& ops_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool usable_ = false;
    bool cut_pending_ = false;  // bytes after end_ to cut before appending
    std::size_t end_ = 0;
};

}  // namespace cq
