// The store: one AppData behind one reader-writer lock, loaded once; each
// save appends what changed to the journal beside the store file (see
// journal_file.hpp), which is folded into the store file now and then and at
// a clean exit. A store without a journal saves itself whole every time.
//
// Discipline: change under write() or write_tracked(), which release the lock
// on return, then call save(). At the end of every write the store's own
// lookup of documents by id and the indexes plugged into it (see
// derived_index.hpp: the document index, the books index) are brought in
// line with the documents under the same lock, whoever changed them;
// read_indexed() reads the data with them. A write whose function throws
// anything but a Failure (failure_kind.hpp) marks the lock broken
// ("poisoned"): the change may be half done, so from then on read(), write()
// and save() refuse with "poisoned lock: another task failed inside". A
// Failure means "nothing was changed": the rules throw it for not-found and
// bad-input answers decided under the lock.
//
// write(f) may change anything; the next save then writes the whole store.
// write_tracked(f) changes the store only through a DocumentWrite, so the
// save writes only the change: see document_write.hpp.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "store/derived_index.hpp"
#include "store/document_ids.hpp"
#include "store/document_write.hpp"
#include "store/failure_kind.hpp"
#include "store/file_sink.hpp"
#include "store/journal_aside.hpp"
#include "store/journal_change.hpp"
#include "store/journal_file.hpp"
#include "store/json_read.hpp"
#include "store/json_write.hpp"
#include "store/records.hpp"
#include "store/write_gate.hpp"

namespace cq {

struct PoisonedLock : std::runtime_error {
    PoisonedLock() : std::runtime_error("poisoned lock: another task failed inside") {}
};

// Where saves stand. After a failed save the change stays in memory (the
// answer to it does not change, so a client's retry never duplicates a
// record); the store then says so here until a later save succeeds.
struct SaveStatus {
    bool saved = true;
    std::string error;                // "Save failed: <reason>" while not saved
    std::string since;                // RFC 3339 UTC time of the first failed save
    std::size_t unsaved_changes = 0;  // changes made since the last successful save
    std::string read_only;            // why changes are refused (see set_write_guard); "" while they are not
};

// A line for the crash log (the store itself knows nothing of where it goes).
using LoadLog = void (*)(const std::string& line);

// How the store file keeps the access token: protect for writing, unprotect
// for reading. Without a protector a non-empty token cannot be saved.
struct SecretCodec {
    SecretProtector protect = nullptr;
    SecretReader unprotect = nullptr;
};

// What load_store found of the journal, for the store that carries on with it.
struct JournalLoad {
    // The store file on disk that the loaded data extends; nullopt when the
    // data is not that file plus its journal (a copy was used, the file could
    // not be written): the first save then writes the store whole.
    std::optional<StoreStamp> base;
    // End of the journal's whole records that were applied; 0 when there is
    // no journal to continue (the first save starts one).
    std::size_t valid_end = 0;
    std::uint32_t records = 0;  // whole records applied: the next append is numbered one more
    // The journal is of an earlier version's form: the first save writes the
    // store whole, which starts a journal of this form.
    bool earlier_form = false;
    // A journal that had to be kept aside but could not be is still in
    // place: saves leave it alone and write the store whole.
    bool untouchable = false;
    // A fold was under way: the journal extends the folding journal, whose
    // records were applied before its own; the store folds again.
    bool folding = false;
    // A fold had put the store file in place but not yet the journal it
    // prepared, whose records were applied: the first save writes the store
    // whole.
    bool fold_interrupted = false;
    std::optional<KeptJournal> kept;  // the journal kept aside at this start, if any
};

// The step that brings a store read from a file up to the current form,
// logging what it changed.
using StoreUpgrade = void (*)(AppData& data, LoadLog log);

class Store {
public:
    Store(std::filesystem::path file, AppData data, SecretCodec codec = {});
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Saves from now on go to the journal beside the store file, continuing
    // what load_store found. Before any save.
    void use_journal(const JournalLoad& loaded);
    // The journal's size past which a save folds it into the store file, in
    // the background (default: a tenth of the store file, 1 to 64 MB).
    void set_compaction_size(std::size_t bytes) { compaction_size_ = bytes; }

    const std::filesystem::path& file() const { return file_; }
    const SecretCodec& codec() const { return codec_; }

    template <class F>
    auto read(F&& f) const {
        std::shared_lock lock(mutex_);
        if (poisoned_) throw PoisonedLock();
        return f(static_cast<const AppData&>(data_));
    }

    // read_indexed<A, B>(f) calls f(data, a, b) with the plugged-in indexes
    // of kinds A and B, as they are with the data. Throws std::logic_error
    // when one of them is not plugged in.
    template <class... Index, class F>
    requires(sizeof...(Index) > 0) auto read_indexed(F&& f) const {
        std::shared_lock lock(mutex_);
        if (poisoned_) throw PoisonedLock();
        return f(static_cast<const AppData&>(data_), plugged<Index>()...);
    }

    // Takes these indexes into the store, built from it at once (side by
    // side for a large store) and kept in line from then on. Before the store
    // is shared; the program plugs its indexes in at start-up.
    void plug_indexes(DerivedIndexes indexes);

    template <class F>
    auto write(F&& f) {
        return locked_write(false, [&] {
            whole_pending_ = true;
            return f(data_);
        });
    }

    // f(write): see DocumentWrite.
    template <class F>
    auto write_tracked(F&& f) {
        return locked_write(true, [&] {
            shape_ = DocumentsShape{};
            DocumentWrite write(
                data_, notes_, shape_, [this](std::string_view id) { return ids_.position_of(id); }, &indexes_);
            return f(write);
        });
    }

    // Saves after a change: appends it to the journal (fsync'd before the
    // return), or without a journal, or after a write() of unknown extent,
    // writes the whole store to the file through "<stem>.tmp" (fsync, rename,
    // fsync of the folder). Returns the failure message, or nullopt on success.
    // A failed save leaves the store file as it was, with two exceptions that
    // both keep a complete copy in "<stem>.tmp" for load_store to recover:
    // the file cannot be replaced by a rename (a mount point: EBUSY, EXDEV,
    // EPERM, EACCES) and is then rewritten in place, space reserved first;
    // only a failure after that reservation leaves it partly written. A
    // store file without any write permission bit is never replaced
    // ("Save failed: Permission denied").
    // The outcome is kept in the save status; the first failure and the
    // recovery are told to the event log. A failed append leaves the journal
    // as it was; the retry then writes the whole store.
    [[nodiscard]] std::optional<std::string> save() const;

    // Folds the journal into the store file: the whole store is written as by
    // a save, then the journal started afresh. Nothing to do without a
    // journal or when it holds no change. Returns the failure message; a
    // failure loses nothing (the journal stays).
    std::optional<std::string> compact() const;

    // Folds the journal into the store file beside the saves. The journal is
    // set aside as the folding journal and a new one extending it goes on
    // taking the saves (a step as short as a save); then, holding no lock,
    // the store file is read again, the folding journal applied to it and
    // the result written to "<stem>.folding.tmp"; last, briefly under the
    // saves' lock, the saves made meanwhile go into a journal on the new file
    // ("<journal>.new"), the new file and that journal are put in place and
    // the folding journal removed. The day's backup is then the new file. A
    // process ending at any step loses no save and replays none twice (see
    // journal_load.hpp). Saves during a fold wait only for the first and last
    // steps. The day's backups kept uncompressed are then compressed (see
    // backups.hpp). The fold reads the store a second time into memory: it costs
    // as much memory again as the store while it runs. Returns the failure
    // message; after a failure the next save writes the store whole.
    std::optional<std::string> fold() const;
    // Waits at most `wait` for a fold under way in the background; true when
    // none is under way any more.
    bool wait_for_fold(std::chrono::milliseconds wait) const;
    // Brings a store file read again by a fold up as load_store did (start-up
    // gives the same step it gave load_store).
    void set_upgrade(StoreUpgrade upgrade) { upgrade_ = upgrade; }
    // Called with the name of each step of a fold as it is reached (tests: a
    // process ending there). Before any save.
    using FoldSteps = std::function<void(std::string_view step)>;
    void set_fold_steps(FoldSteps steps) { fold_steps_ = std::move(steps); }
    // Bytes in the journal (0 without one).
    std::size_t journal_size() const;

    // Saves again when the last save failed (the background retry and the
    // exit path); nullopt at once when the store is saved. Not a change: the
    // count of unsaved changes stays as it is until a save succeeds.
    [[nodiscard]] std::optional<std::string> retry_save() const;

    SaveStatus save_status() const;
    bool saved() const { return saved_.load(); }

    // The name a damaged store file was set aside under at start ("" when none).
    std::string recovered_from() const;
    void set_recovered_from(std::string name);
    // The journal kept aside at start (see journal_load.hpp), as use_journal
    // was told; replayed once its records were applied (journal_aside.hpp).
    std::optional<KeptJournal> kept_journal() const;
    void note_journal_replayed(const std::string& name);

    // Where the first failed save and the recovery are logged (start-up: the crash log).
    void set_event_log(LoadLog log) { event_log_ = log; }
    // The time source of the save status and the daily backups (tests move it).
    using Now = std::function<std::chrono::system_clock::time_point()>;
    void set_clock(Now now) { now_ = std::move(now); }
    // Whether a save keeps the previous store file as the day's backup (on by
    // default; tests of other things may turn it off).
    void set_daily_backups(bool on) { daily_backups_ = on; }

    // The store file's text (indented form, token protected).
    std::string file_text() const;

    // Whether this process may write the store's files (start-up: the
    // single-instance lock of the data folder). Asked before every change,
    // save and fold; once it refuses, every change is refused from then on
    // (a Failure of kind unavailable with its reason, nothing changed), no save or fold writes
    // anything, and the save status carries the reason as `read_only`.
    void set_write_guard(WriteGate::Guard guard) { gate_.set(std::move(guard)); }
    // Asks the guard now (the background retry does, every few seconds);
    // true while writing is allowed.
    bool check_write_guard() const { return !gate_.verdict(event_log_).has_value(); }
    std::string read_only_reason() const { return gate_.closed_reason(); }

    bool poisoned() const { return poisoned_; }
    void mark_poisoned() { poisoned_ = true; }             // for tests of the broken-lock paths
    void set_file_ops(const FileOps& ops) { ops_ = ops; }  // tests; before any save

private:
    template <class F>
    auto locked_write(bool tracked, F&& change) {
        std::unique_lock lock(mutex_);
        if (poisoned_) throw PoisonedLock();
        if (auto refused = gate_.verdict(event_log_)) throw Failure(FailureKind::unavailable, *refused);
        try {
            if constexpr (std::is_void_v<decltype(change())>) {
                change();
                update_index(tracked);
            } else {
                auto result = change();
                update_index(tracked);
                return result;
            }
        } catch (const Failure&) {
            throw;
        } catch (...) {
            poisoned_ = true;
            throw;
        }
    }

    // After a write, under mutex_.
    void update_index(bool tracked) {
        if (!tracked) {
            ids_.update(data_.documents);
            for (const auto& index : indexes_) index->on_write(data_);
        } else {
            ids_.update_after(data_.documents, shape_);
            for (const auto& index : indexes_) index->on_recorded_write(data_, notes_, shape_);
        }
    }
    // Under mutex_.
    template <class Index>
    const Index& plugged() const {
        if (const Index* index = find_index<Index>(indexes_)) return *index;
        throw std::logic_error("an index the store was asked for is not plugged into it");
    }
    std::optional<std::string> save_change() const;      // under save_mutex_
    std::optional<std::string> write_file() const;       // under save_mutex_
    std::optional<std::string> write_whole() const;      // under save_mutex_ and mutex_ (shared)
    void start_compaction() const;                       // under save_mutex_
    std::optional<std::string> rotate_for_fold() const;  // under save_mutex_
    std::optional<std::string> finish_fold() const;      // under fold_mutex_
    void compress_kept_backups() const;                  // under fold_mutex_, off the save path
    void fold_step(std::string_view step) const {
        if (fold_steps_) fold_steps_(step);
    }
    void after_whole_write(StoreStamp written) const;  // under save_mutex_ and mutex_ (shared)
    void keep_daily_backup() const;                    // under save_mutex_
    void record(const std::optional<std::string>& failure, bool change) const;
    std::chrono::system_clock::time_point now() const;

    std::filesystem::path file_;
    SecretCodec codec_;
    FileOps ops_ = system_file_ops();
    mutable std::shared_mutex mutex_;
    mutable std::mutex save_mutex_;
    std::atomic<bool> poisoned_{false};
    AppData data_;

    mutable std::mutex status_mutex_;  // guards the save status and the recovery note
    mutable SaveStatus status_;
    mutable std::atomic<bool> saved_{true};
    std::string recovered_from_;
    std::optional<KeptJournal> kept_journal_;
    LoadLog event_log_ = nullptr;
    Now now_;
    bool daily_backups_ = true;
    mutable std::string backup_day_;  // the local day whose backup is taken; under save_mutex_
    DocumentIds ids_;                 // of data_'s documents, guarded by mutex_
    DerivedIndexes indexes_;          // of data_, guarded by mutex_

    // The journal. The recorder and the flags are changed by writes (under
    // mutex_) and by saves (under save_mutex_ and mutex_ shared).
    std::unique_ptr<JournalWriter> journal_;
    mutable ChangeRecorder recorder_;
    mutable ChangeNotes notes_;  // of recorded writes since the last save
    DocumentsShape shape_;       // of the current recorded write
    mutable bool whole_pending_ = false;
    mutable std::optional<StoreStamp> fresh_base_;  // no journal yet: the first append starts one on this file
    mutable std::size_t store_size_ = 0;            // of the store file last written whole
    std::size_t compaction_size_ = 0;               // 0: the default
    mutable std::thread compactor_;
    mutable std::atomic<bool> compacting_{false};
    mutable std::mutex fold_mutex_;       // one fold at a time, held for the whole fold
    mutable std::mutex fold_done_mutex_;  // with fold_done_: the background fold's end
    mutable std::condition_variable fold_done_;
    // The fold (under save_mutex_): the folding journal is in place and the
    // journal extends it; a fold was asked for (the day's backup); the store
    // file the folding journal extends; whole writes made (a fold that sees
    // one come between its steps gives up).
    mutable bool folding_ = false;
    mutable bool fold_wanted_ = false;
    mutable std::atomic<bool> whole_next_{false};  // the next save writes the store whole (a fold failed, a retry)
    mutable std::optional<StoreStamp> base_stamp_;
    mutable std::uint64_t whole_writes_ = 0;
    StoreUpgrade upgrade_ = nullptr;
    FoldSteps fold_steps_;
    mutable WriteGate gate_;
};

// Loads the store file at `file` (never fails): a missing file yields the new
// store, written at once; an unreadable or undecodable file is renamed aside to
// "data.corrupt-<UTC timestamp>.json" (reported through `log`, its file name
// put in `set_aside_as`) and the complete copy a failed in-place save left in
// "<stem>.tmp" is used if there is one, else the new store; a decoded store is
// tidied (placeholder company, sample records, numbering restart) and then
// brought up by `upgrade` (when given: start-up plugs in the step that brings
// a store of an earlier version up, books/store_upgrade.hpp).
//
// A journal beside the file is then replayed, or kept aside, as
// journal_load.hpp tells; what became of it is put in `journal` (a journal
// kept aside is named there, not in `set_aside_as`).
AppData load_store(const std::filesystem::path& file, const SecretCodec& codec = {}, LoadLog log = nullptr,
                   std::string* set_aside_as = nullptr, JournalLoad* journal = nullptr, StoreUpgrade upgrade = nullptr);

// Why the store file cannot be used at all (something other than a regular
// file is in its place: a folder, a FIFO, a device); nullopt when it is a
// regular file or missing.
std::optional<std::string> unusable_store_file(const std::filesystem::path& file);

// The tidy steps applied to a store read at start-up (not to a restore): the
// sample company's details cleared, the sample records (reserved ids) removed,
// numbering restarted in a store without documents.
void tidy_loaded_store(AppData& data);

// Whether the working profile is still the sample company: its id and name,
// while the sample records it came with are in the store. A real company
// that carries the same name is never taken for it.
bool is_sample_company(const AppData& data);

// Process-wide identifier source: "<prefix><milliseconds>", the milliseconds
// strictly increasing across calls so two records never share an identifier.
std::string new_id(std::string_view prefix);
// Makes new_id hand out only ids past every id `data` holds (load_store does
// this for the store it returns; a restore for the store it brings in).
void issue_ids_after(const AppData& data);

}  // namespace cq
