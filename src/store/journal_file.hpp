// The journal beside the store file ("data.journal"): the changes saved since
// the store file was last written whole, so that a save writes what changed
// and not the whole store.
//
// Layout: a header of 24 bytes ("CQJRNL02", the size of the store file the
// journal extends as u64, its CRC-32C as u32, the CRC-32C of those 20 bytes as
// u32), then one frame per save: payload length (u32), record number (u32,
// 1 for the first record and one more for each after it), CRC-32C of the
// payload (u32), CRC-32C of those 12 bytes (u32), payload. Integers are
// little-endian. A journal is only ever created whole (temporary file, fsync,
// rename), so its header is never torn; a record is appended and fsync'd
// before the save it holds is answered, so only the last frame can be torn.
//
// The frame's own checksum says whether its length can be trusted, so a
// damaged length is told from a frame cut off by the end of the file; the
// number catches a frame repeated or out of its place. Journals of earlier
// versions ("CQJRNL01": frames of length, CRC-32C of the payload, payload)
// are still read; new records always go to a journal of this form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
// The frame head before each payload.
inline constexpr std::size_t kFrameHeadSize = 16;

std::filesystem::path journal_path_for(const std::filesystem::path& store_file);

// The header of a journal extending `base`.
std::string journal_header(StoreStamp base);
// One record as it is appended, numbered `number` (the first record is 1).
std::string journal_frame(std::string_view payload, std::uint32_t number);
// The journal a crash during a fold leaves beside the old one ("<journal>.new"):
// a complete journal on the store file just written.
std::filesystem::path prepared_journal_path(const std::filesystem::path& journal);

// The journal a fold works from ("<journal>.folding"): the journal as it
// stood when the fold began. While it is there, the journal beside it extends
// it: its header names the folding journal's size and checksum in the place
// of a store file's, so a start replays the store file, the folding journal
// and the journal, in that order (see journal_load.hpp).
std::filesystem::path folding_journal_path(const std::filesystem::path& journal);

// What a journal's bytes hold, read against the store file they should extend.
struct JournalScan {
    enum class Header {
        ok,           // extends the store file: its records apply
        damaged,      // too short, wrong marker or checksum: unusable as a whole
        other_store,  // extends an earlier store file (left by a crash during a compaction)
    };
    Header header = Header::ok;
    bool numbered = false;                  // frames carry record numbers (this version's form)
    StoreStamp base;                        // the store file the header names (header not damaged)
    std::vector<std::string_view> records;  // payloads of the whole records, in order (views into the text)
    std::vector<std::size_t> frame_starts;  // where each record's frame begins
    std::size_t valid_end = 0;              // end of the last whole record (header end when none)
    // After the last whole record: nothing, a torn tail (the last frame cut
    // short or unfinished by a crash: nothing after it but zero bytes), or
    // damage with more after it (a record, its length or its number, or
    // zero bytes in place of a frame, in the middle of the journal).
    enum class Rest { none, torn, damaged } rest = Rest::none;
    std::size_t rest_bytes = 0;  // bytes after valid_end
    std::string damage;          // what is wrong there, in words (rest == damaged)
};
// Reads a journal against the store file `base` it should extend (other_store,
// with no records, when it extends another); without a base, whatever file it
// extends.
JournalScan scan_journal(std::string_view text, std::optional<StoreStamp> base);

// Appends records to the journal, each fsync'd. Any failure leaves the writer
// unusable until a new journal is installed: the store then writes itself
// whole, which also starts the journal afresh.
class JournalWriter {
public:
    JournalWriter(const FileOps& ops, std::filesystem::path path);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Continues the journal on disk (this version's form), whose `records`
    // whole records end at `valid_end` (bytes after it are cut off before the
    // next append).
    void adopt(std::size_t valid_end, std::uint32_t records);
    // Writes a new journal extending `base` to "<journal>.new" (fsync'd);
    // returns 0 or the errno of the failure.
    int prepare(StoreStamp base);
    // Puts the prepared journal in place (rename, fsync of the folder) and
    // continues it; returns 0 or the errno.
    int install();

    // Appends one record and fsyncs it; returns 0 or the errno.
    int append(std::string_view payload);

    // Sets the journal aside for a fold: it becomes the folding journal (a
    // hard link, else a copy), and a new journal extending it takes its
    // place (through "<journal>.new"). Puts the folding journal's stamp in
    // `folded`; returns 0 or the errno. After a failure the journal goes on as
    // it was. `step` is told "journal prepared" and "journal linked" as
    // those are done (tests: a process ending there).
    int rotate(StoreStamp& folded, const std::function<void(std::string_view)>& step = {});
    // Writes "<journal>.new": a journal extending `base` with the records
    // appended since the last rotate (fsync'd); 0 or the errno.
    int prepare_rebased(StoreStamp base);
    // Puts that journal in place and continues it; 0 or the errno (the
    // writer is then unusable).
    int install_rebased();

    bool usable() const { return usable_; }
    std::size_t size() const { return end_; }  // bytes of the journal, header included
    const std::filesystem::path& path() const { return path_; }

private:
    void close_file();
    // Opens the journal for appending and cuts what follows end_; 0 or the errno.
    int open_for_append();
    // The journal's bytes up to end_ (nullopt when they cannot be read).
    std::optional<std::string> read_to_end() const;

    const FileOps& ops_;
    std::filesystem::path path_;
    int fd_ = -1;
    bool usable_ = false;
    bool cut_pending_ = false;  // bytes after end_ to cut before appending
    std::size_t end_ = 0;
    std::uint32_t next_number_ = 1;  // of the next record appended
    // CRC-32C of the journal's bytes up to end_, when known (not for a
    // journal adopted from disk), and of the journal prepared.
    std::optional<std::uint32_t> crc_;
    std::uint32_t prepared_crc_ = 0;
};

}  // namespace cq
