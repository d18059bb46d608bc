#include "store/store.hpp"

#include "platform/utf8.hpp"
#include "store/backups.hpp"
#include "store/clock.hpp"
#include "store/corrupt_copies.hpp"
#include "store/reserved_ids.hpp"
#include "store/file_sink.hpp"
#include "store/journal_change.hpp"
#include "store/journal_load.hpp"
#include "store/store_fast_read.hpp"
#include "platform/file_calls.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

namespace cq {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Writes `text` to `path` (create or truncate) and flushes it to disk.
// Returns 0 or the errno of the failure.
int write_file_durably(const fs::path& path, std::string text) {
    FileSink sink(system_file_ops(), path, FileSink::Mode::replace);
    return sink.finish(text);
}

// Serialises the store through `sink`; returns 0, or the errno of a file
// failure. Throws JsonError when the store cannot be written as JSON.
int write_store(FileSink& sink, const AppData& data, WriteOptions opt) {
    if (sink.error() != 0) return sink.error();
    opt.sink = &sink;
    std::string buffer;
    buffer.reserve(kWriteChunk + (kWriteChunk >> 2));
    write_json(buffer, data, opt, 0);
    return sink.finish(buffer);
}

// Rename failures that say "this path cannot be replaced, but its content may
// be rewritten": a file bind-mounted into place (EBUSY, EXDEV) or a folder
// that forbids replacing another user's file (EPERM, EACCES). Any other
// failure (I/O error, full disk, a folder where the file should be) would hit
// the in-place write too, half way through, so it is not attempted.
bool rewrite_in_place_after(int rename_errno) {
    return rename_errno == EBUSY || rename_errno == EXDEV || rename_errno == EPERM || rename_errno == EACCES;
}

// A store file the user made read-only (no write bit at all) is left alone,
// even where the system would let a rename replace it.
bool read_only_file(const fs::path& file) { return platform::read_only_file(file); }

fs::path temp_path_for(const fs::path& file) {
    fs::path tmp = file;
    tmp.replace_extension("tmp");
    return tmp;
}

WriteOptions file_options(const SecretCodec& codec) {
    return WriteOptions{.indent = true, .secrets = SecretMode::protect, .protect = codec.protect};
}

WriteOptions journal_options(const SecretCodec& codec) {
    return WriteOptions{.indent = false, .secrets = SecretMode::protect, .protect = codec.protect};
}

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Reads and decodes one store file (below).
std::optional<AppData> read_store_file(const fs::path& file, const SecretCodec& codec, std::string& reason,
                                       StoreStamp* stamp = nullptr);

}  // namespace

Store::Store(fs::path file, AppData data, SecretCodec codec)
    : file_(std::move(file)), codec_(codec), data_(std::move(data)) {
    ids_.update(data_.documents);
}

void Store::plug_indexes(DerivedIndexes indexes) {
    std::unique_lock lock(mutex_);
    // The indexes only read the documents: a large store builds them side by side.
    constexpr std::size_t kLargeStore = 20000;
    if (data_.documents.size() < kLargeStore || indexes.size() < 2) {
        for (const auto& index : indexes) index->on_write(data_);
    } else {
        std::vector<std::thread> builders;
        for (std::size_t i = 1; i < indexes.size(); ++i)
            builders.emplace_back([this, index = indexes[i].get()] { index->on_write(data_); });
        indexes.front()->on_write(data_);
        for (std::thread& builder : builders) builder.join();
    }
    for (auto& index : indexes) indexes_.push_back(std::move(index));
}

Store::~Store() {
    if (compactor_.joinable()) compactor_.join();
}

void Store::use_journal(const JournalLoad& loaded) {
    {
        std::lock_guard lock(status_mutex_);
        kept_journal_ = loaded.kept;
    }
    // A journal that could not be kept aside is left alone: saves write the store whole.
    if (loaded.untouchable) return;
    journal_ = std::make_unique<JournalWriter>(ops_, journal_path_for(file_));
    recorder_.reset(data_);
    // A journal that extends a folding journal goes on only as it is: were it
    // cut off, the first save writes the store whole.
    whole_pending_ = !loaded.base.has_value() || loaded.earlier_form || loaded.fold_interrupted ||
                     (loaded.folding && loaded.valid_end == 0);
    store_size_ = loaded.base ? loaded.base->size : 0;
    base_stamp_ = loaded.base;
    if (loaded.earlier_form || loaded.fold_interrupted) return;
    if (loaded.base && loaded.valid_end > 0) {
        journal_->adopt(loaded.valid_end, loaded.records);
        folding_ = loaded.folding;
    } else if (loaded.base) {
        fresh_base_ = loaded.base;
    }
}

std::size_t Store::journal_size() const {
    std::lock_guard saving(save_mutex_);
    return journal_ ? journal_->size() : 0;
}

std::string Store::file_text() const {
    std::shared_lock lock(mutex_);
    if (poisoned_) throw PoisonedLock();
    return to_json(data_, file_options(codec_));
}

std::chrono::system_clock::time_point Store::now() const { return now_ ? now_() : std::chrono::system_clock::now(); }

std::optional<std::string> Store::save() const {
    std::lock_guard saving(save_mutex_);
    // A gate closed since the last write leaves that change unsaved; closed
    // before it, it refused the change, and there is nothing to save.
    const bool was_open = gate_.closed_reason().empty();
    if (auto refused = gate_.verdict(event_log_)) {
        if (was_open) record(refused, true);
        return refused;
    }
    const auto failure = journal_ ? save_change() : write_file();
    record(failure, true);
    start_compaction();
    return failure;
}

std::optional<std::string> Store::retry_save() const {
    std::lock_guard saving(save_mutex_);
    if (saved_) return std::nullopt;
    if (auto refused = gate_.verdict(event_log_)) {
        record(refused, false);
        return refused;
    }
    // After a failed save the retry writes the store whole (the save that
    // failed may have been the day's, or its journal may be unusable).
    if (journal_) whole_next_ = true;
    const auto failure = journal_ ? save_change() : write_file();
    record(failure, false);
    return failure;
}

std::optional<std::string> Store::save_change() const {
    std::shared_lock lock(mutex_);
    if (poisoned_) return PoisonedLock().what();
    // The first save of a day writes the store whole, and that file is the day's backup.
    bool new_day = false;
    if (daily_backups_) {
        const std::string today = local_date(now());
        std::error_code ignored;
        if (today != backup_day_ && has_backup(file_, today)) backup_day_ = today;
        new_day = today != backup_day_;
    }
    // The day's backup is the store file the next fold writes, beside the
    // saves; a store file the user made read-only is never replaced, and the
    // save says so as a whole write would.
    if (whole_pending_ || whole_next_ || (!journal_->usable() && !fresh_base_) || (new_day && read_only_file(file_)))
        return write_whole();
    if (new_day) fold_wanted_ = true;

    std::string payload;
    try {
        payload = recorder_.diff(
            data_, notes_, [this](std::string_view id) { return ids_.position_of(id); }, journal_options(codec_));
    } catch (const JsonError& e) {
        return std::string(e.what());
    }
    if (payload.empty()) {
        notes_.clear();
        return std::nullopt;
    }
    if (!journal_->usable()) {
        int err = journal_->prepare(*fresh_base_);
        if (err == 0) err = journal_->install();
        if (err != 0) return "Save failed: " + errno_text(err);
        fresh_base_.reset();
    }
    if (const int err = journal_->append(payload); err != 0) return "Save failed: " + errno_text(err);
    recorder_.commit(data_);
    notes_.clear();
    return std::nullopt;
}

std::optional<std::string> Store::compact() const {
    std::lock_guard saving(save_mutex_);
    if (!journal_) return std::nullopt;
    if (auto refused = gate_.verdict(event_log_)) return refused;  // told once, by the gate
    std::optional<std::string> failure;
    {
        std::shared_lock lock(mutex_);
        if (poisoned_) return PoisonedLock().what();
        if (!whole_pending_ && journal_->size() <= kJournalHeaderSize) return std::nullopt;
        failure = write_whole();
    }
    if (!failure) {
        record(failure, false);
    } else if (event_log_) {
        event_log_("Folding the journal into " + file_.string() + " failed (" + *failure +
                   "); the journal keeps every change.");
    }
    return failure;
}

void Store::start_compaction() const {
    if (!journal_ || compacting_) return;
    const std::size_t limit =
        compaction_size_ != 0 ? compaction_size_ : std::clamp(store_size_ / 10, kMegabyte, 64 * kMegabyte);
    if (!fold_wanted_ && !folding_ && journal_->size() < limit) return;
    if (const auto failure = rotate_for_fold()) {
        // The journal goes on as it was; the next save writes the store whole instead.
        whole_next_ = true;
        fold_wanted_ = false;
        if (event_log_) event_log_("Setting the journal aside for a fold failed (" + *failure + ").");
        return;
    }
    if (!folding_) return;
    if (compactor_.joinable()) compactor_.join();  // the last one, finished
    compacting_ = true;
    compactor_ = std::thread([this] {
        // A moment first, so the save that asked for the fold is answered
        // before the fold's reading of the store takes the memory system.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        {
            std::lock_guard folding(fold_mutex_);
            (void)finish_fold();
            compress_kept_backups();
        }
        {
            std::lock_guard done(fold_done_mutex_);
            compacting_ = false;
        }
        fold_done_.notify_all();
    });
}

bool Store::wait_for_fold(std::chrono::milliseconds wait) const {
    std::unique_lock lock(fold_done_mutex_);
    return fold_done_.wait_for(lock, wait, [this] { return !compacting_.load(); });
}

std::optional<std::string> Store::fold() const {
    std::lock_guard folding(fold_mutex_);
    std::optional<std::string> failure;
    // A fold set aside before this call (by a save, or by a start that found
    // one cut short) is finished first, then what was saved since is folded.
    for (int pass = 0; pass < 2 && !failure; ++pass) {
        bool was_folding = false;
        {
            std::lock_guard saving(save_mutex_);
            was_folding = folding_;
            if ((failure = rotate_for_fold())) break;
            if (!folding_) break;
        }
        failure = finish_fold();
        if (!was_folding) break;
    }
    compress_kept_backups();
    return failure;
}

std::optional<std::string> Store::rotate_for_fold() const {
    if (auto refused = gate_.verdict(event_log_)) return refused;
    // A store to be written whole is folded by that write.
    bool whole = whole_next_;
    {
        std::shared_lock lock(mutex_);  // writes set whole_pending_ under it
        whole = whole || whole_pending_;
    }
    if (folding_ || !journal_ || !journal_->usable() || whole || !base_stamp_) return std::nullopt;
    if (journal_->size() <= kJournalHeaderSize) {
        // Nothing to fold: the store file is the whole store, and the day's backup.
        if (fold_wanted_) keep_daily_backup();
        fold_wanted_ = false;
        return std::nullopt;
    }
    StoreStamp folded;
    if (const int err = journal_->rotate(folded, fold_steps_); err != 0) return errno_text(err);
    folding_ = true;
    return std::nullopt;
}

std::optional<std::string> Store::finish_fold() const {
    StoreStamp base;
    std::uint64_t generation = 0;
    {
        std::lock_guard saving(save_mutex_);
        if (!folding_ || !base_stamp_) return std::nullopt;
        base = *base_stamp_;
        generation = whole_writes_;
    }
    fold_step("rotated");
    const fs::path dir = file_.parent_path();
    const fs::path folding = folding_journal_path(journal_->path());
    fs::path tmp = file_;
    tmp.replace_extension("folding.tmp");
    std::error_code ignored;
    // After a failure the chain of files stays whole on disk; in memory the
    // next save writes the store whole, unless a whole write came between.
    auto failed = [&](const std::string& why) -> std::optional<std::string> {
        fs::remove(tmp, ignored);
        if (generation != whole_writes_) return std::nullopt;
        whole_next_ = true;
        fold_wanted_ = false;
        if (event_log_)
            event_log_("Folding the journal into " + file_.string() + " failed (" + why +
                       "); the next save writes the store whole.");
        return "Fold failed: " + why;
    };
    auto failed_unlocked = [&](const std::string& why) {
        std::lock_guard saving(save_mutex_);
        return failed(why);
    };

    StoreStamp written;
    {
        std::string reason;
        StoreStamp read_stamp;
        std::optional<AppData> folded = read_store_file(file_, codec_, reason, &read_stamp);
        if (!folded) return failed_unlocked("the store file cannot be read: " + reason);
        if (read_stamp != base) return failed_unlocked("the store file changed during the fold");
        // As a start reads it: the journal was written on the store so brought up.
        tidy_loaded_store(*folded);
        if (upgrade_) upgrade_(*folded, nullptr);
        std::ifstream in(folding, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (!in) return failed_unlocked("the folding journal cannot be read");
        const std::string folded_text = std::move(buffer).str();
        const JournalScan scan = scan_journal(folded_text, base);
        if (scan.header != JournalScan::Header::ok || scan.rest != JournalScan::Rest::none)
            return failed_unlocked("the folding journal is not whole");
        try {
            DocumentPositions positions;
            for (std::string_view record : scan.records) apply_change(record, *folded, positions, codec_.unprotect);
            FileSink sink(ops_, tmp, FileSink::Mode::replace);
            if (const int err = write_store(sink, *folded, file_options(codec_)); err != 0)
                return failed_unlocked(errno_text(err));
            written = {sink.written(), sink.crc()};
        } catch (const JsonError& e) {
            return failed_unlocked(e.what());
        } catch (const ChangeConflict& e) {
            return failed_unlocked(e.what());
        }
    }
    fold_step("written");

    std::lock_guard saving(save_mutex_);
    if (generation != whole_writes_ || !folding_) {
        fs::remove(tmp, ignored);
        return std::nullopt;
    }
    if (auto refused = gate_.verdict(event_log_)) {
        fs::remove(tmp, ignored);
        return refused;
    }
    if (const int err = journal_->prepare_rebased(written); err != 0) return failed(errno_text(err));
    fold_step("prepared");
    if (read_only_file(file_) || ops_.rename(platform::path_arg(tmp).c_str(), platform::path_arg(file_).c_str()) != 0) {
        // Left to a whole write, which can also rewrite a file in place.
        const int err = read_only_file(file_) ? EACCES : errno;
        fs::remove(prepared_journal_path(journal_->path()), ignored);
        return failed(errno_text(err));
    }
    sync_directory(ops_, dir);
    fold_step("store file in place");
    base_stamp_ = written;
    store_size_ = written.size;
    if (const int err = journal_->install_rebased(); err != 0) {
        // The files are whole (a start uses the journal prepared); the writer is not.
        folding_ = false;
        return failed(errno_text(err));
    }
    fold_step("journal in place");
    fs::remove(folding, ignored);
    sync_directory(ops_, dir);
    folding_ = false;
    keep_daily_backup();
    fold_wanted_ = false;
    fold_step("done");
    return std::nullopt;
}

void Store::compress_kept_backups() const {
    if (!daily_backups_) return;
    std::string day;
    {
        std::lock_guard saving(save_mutex_);
        day = backup_day_;
    }
    if (!day.empty()) (void)compress_backup(file_, day);
}

// After the whole store reached the file: the journal starts afresh, and the
// file is the day's backup if there is none yet.
void Store::after_whole_write(StoreStamp written) const {
    store_size_ = written.size;
    base_stamp_ = written;
    ++whole_writes_;
    whole_next_ = false;
    if (!journal_) return;
    keep_daily_backup();
    if (const int err = journal_->install(); err != 0) {
        // The old journal extends the old file and is left out at the next
        // start; until a new one is in place every save writes the store whole.
        whole_pending_ = true;
        if (event_log_) event_log_("A new journal could not be started (" + errno_text(err) + ").");
    } else {
        whole_pending_ = false;
    }
    fresh_base_.reset();
    recorder_.reset(data_);
    notes_.clear();
    // A fold under way is done by this write: its journal goes (after the new
    // one is in place, so a start never needs it).
    std::error_code ignored;
    if (fs::remove(folding_journal_path(journal_->path()), ignored)) sync_directory(ops_, file_.parent_path());
    folding_ = false;
    fold_wanted_ = false;
}

void Store::record(const std::optional<std::string>& failure, bool change) const {
    std::string line;
    {
        std::lock_guard lock(status_mutex_);
        if (!failure) {
            if (!status_.saved)
                line = "Store saved again; " + std::to_string(status_.unsaved_changes) + " unsaved change(s) since " +
                       status_.since + " are on disk now.";
            status_ = SaveStatus{};
        } else {
            const bool first = status_.saved;
            status_.saved = false;
            status_.error = failure->starts_with("Save failed: ") ? *failure : "Save failed: " + *failure;
            if (first) status_.since = rfc3339_utc(now());
            if (change) ++status_.unsaved_changes;
            if (first)
                line = status_.error + " (" + file_.string() +
                       "). Changes are kept in memory and saved again in the background.";
        }
        saved_ = status_.saved;
    }
    if (!line.empty() && event_log_) event_log_(line);
}

SaveStatus Store::save_status() const {
    SaveStatus status;
    {
        std::lock_guard lock(status_mutex_);
        status = status_;
    }
    status.read_only = gate_.closed_reason();
    return status;
}

std::string Store::recovered_from() const {
    std::lock_guard lock(status_mutex_);
    return recovered_from_;
}

void Store::set_recovered_from(std::string name) {
    std::lock_guard lock(status_mutex_);
    recovered_from_ = std::move(name);
}

std::optional<KeptJournal> Store::kept_journal() const {
    std::lock_guard lock(status_mutex_);
    return kept_journal_;
}

void Store::note_journal_replayed(const std::string& name) {
    std::lock_guard lock(status_mutex_);
    if (kept_journal_ && kept_journal_->name == name) kept_journal_->replayed = true;
}

// The first save of each local day keeps the file it replaces.
void Store::keep_daily_backup() const {
    if (!daily_backups_) return;
    const std::string today = local_date(now());
    if (today == backup_day_) return;
    keep_backup(file_, today, true);
    backup_day_ = today;
}

std::optional<std::string> Store::write_file() const {
    std::shared_lock lock(mutex_);
    if (poisoned_) return PoisonedLock().what();
    return write_whole();
}

std::optional<std::string> Store::write_whole() const {
    std::error_code ignored;
    const fs::path dir = file_.parent_path();
    if (!dir.empty()) fs::create_directories(dir, ignored);

    const fs::path tmp = temp_path_for(file_);
    const WriteOptions opt = file_options(codec_);
    bool rewriting_in_place = false;
    try {
        StoreStamp written;
        {
            FileSink sink(ops_, tmp, FileSink::Mode::replace);
            if (const int err = write_store(sink, data_, opt); err != 0) {
                fs::remove(tmp, ignored);
                return errno_text(err);
            }
            written = {sink.written(), sink.crc()};
        }
        // The new journal is ready before the file changes: a crash between
        // the two renames leaves the old journal, which names the old file.
        if (journal_) {
            if (const int err = journal_->prepare(written); err != 0) {
                fs::remove(tmp, ignored);
                return "Save failed: " + errno_text(err);
            }
        }
        const std::size_t size = written.size;
        int rename_err = EACCES;
        if (!read_only_file(file_)) {
            if (!journal_) keep_daily_backup();
            if (ops_.rename(platform::path_arg(tmp).c_str(), platform::path_arg(file_).c_str()) == 0) {
                sync_directory(ops_, dir);
                after_whole_write(written);
                return std::nullopt;
            }
            rename_err = errno;
        }
        if (read_only_file(file_) || !rewrite_in_place_after(rename_err)) {
            fs::remove(tmp, ignored);
            return "Save failed: " + errno_text(rename_err);
        }
        // Once the store file may be partly rewritten, the temporary file
        // stays until the store file is whole again. The same data was just
        // written to it in full, so it cannot fail as JSON half way.
        // A backup linked to the store file would change with it: keep a copy.
        if (daily_backups_ && !backup_day_.empty()) {
            const fs::path linked = backup_folder(file_) / ("data-" + backup_day_ + ".json");
            if (fs::equivalent(linked, file_, ignored)) {
                fs::remove(linked, ignored);
                keep_backup(file_, backup_day_, false);
            }
        }
        rewriting_in_place = true;
        FileSink sink(ops_, file_, FileSink::Mode::in_place, size);
        if (const int err = write_store(sink, data_, opt); err != 0) {
            if (!sink.touched()) fs::remove(tmp, ignored);
            return "Save failed: " + errno_text(err);
        }
        fs::remove(tmp, ignored);
        after_whole_write(written);
    } catch (const JsonError& e) {
        // A value that cannot be written (a non-finite number) is met while
        // writing the temporary file, before the store file is touched.
        if (!rewriting_in_place) fs::remove(tmp, ignored);
        return std::string(e.what());
    }
    return std::nullopt;
}

namespace {

// The sample company of early versions: it came with the sample records, under
// the first company's id and this name.
constexpr std::string_view kSampleCompanyId = "comp-1", kSampleCompanyName = "My Business Pvt Ltd";

bool holds_sample_records(const AppData& data) {
    auto any_reserved = [](const auto& list, const auto& reserved) {
        return std::any_of(list.begin(), list.end(), [&](const auto& r) { return is_reserved(reserved, r.id); });
    };
    return any_reserved(data.customers, kReservedCustomerIds) || any_reserved(data.suppliers, kReservedSupplierIds) ||
           any_reserved(data.products, kReservedProductIds) ||
           any_reserved(data.transporters, kReservedTransporterIds) ||
           any_reserved(data.documents, kReservedDocumentIds);
}

}  // namespace

bool is_sample_company(const AppData& data) {
    const Profile& p = data.profile;
    return p.id == kSampleCompanyId && p.company_name == kSampleCompanyName && holds_sample_records(data);
}

void tidy_loaded_store(AppData& data) {
    Profile& p = data.profile;
    if (is_sample_company(data)) {
        for (std::string* field :
             {&p.company_name, &p.gstin, &p.pan, &p.business_address, &p.company_phone, &p.company_email, &p.bank_name,
              &p.bank_account_no, &p.bank_ifsc, &p.bank_branch, &p.upi_id})
            field->clear();
        bool replaced = false;
        for (Profile& c : data.companies) {
            if (c.id == p.id) {
                c = p;
                replaced = true;
                break;
            }
        }
        if (!replaced) data.companies.push_back(p);
        data.active_company_id = p.id;
    }

    auto drop = [](auto& list, const auto& reserved) {
        std::erase_if(list, [&](const auto& r) { return is_reserved(reserved, r.id); });
    };
    drop(data.customers, kReservedCustomerIds);
    drop(data.suppliers, kReservedSupplierIds);
    drop(data.products, kReservedProductIds);
    drop(data.transporters, kReservedTransporterIds);
    drop(data.documents, kReservedDocumentIds);

    if (data.documents.empty()) {
        data.next_invoice_num = 1;
        data.number_series.clear();
    }
}

namespace {

// Keeps an unusable store file out of the way of the next save.
std::string set_aside(const fs::path& file, const std::string& reason, LoadLog log, const std::string& outcome) {
    fs::path aside = file.parent_path() / ("data.corrupt-" + utc_file_stamp_now() + ".json");
    for (int n = 1; fs::exists(aside); ++n)
        aside = file.parent_path() / ("data.corrupt-" + utc_file_stamp_now() + "-" + std::to_string(n) + ".json");
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec) {
        std::error_code copy_ec;
        fs::copy_file(file, aside, copy_ec);
        if (copy_ec) {
            if (log)
                log("Store file " + file.string() + " could not be read (" + reason +
                    ") and could not be kept aside: " + ec.message());
            return {};
        }
    }
    prune_corrupt_copies(file.parent_path());
    if (log)
        log("Store file " + file.string() + " could not be read (" + reason + "); kept as " + aside.string() + ", " +
            outcome);
    return aside.filename().string();
}

// Reads and decodes one store file; on failure returns nullopt with the reason.
// `stamp` receives the stamp of the text read. The fast reader takes what
// reads cleanly; anything else goes to the strict reader for its verdict.
std::optional<AppData> read_store_file(const fs::path& file, const SecretCodec& codec, std::string& reason,
                                       StoreStamp* stamp) {
    // Mapped where the system allows it (no copy of a file of hundreds of
    // megabytes), else read.
    const platform::MappedFile mapped(file, kJsonPadding);
    std::optional<PaddedText> padded;
    if (mapped.data() == nullptr) {
        padded = read_padded_file(platform::path_arg(file).c_str());
        if (!padded) {
            reason = "cannot be opened";
            return std::nullopt;
        }
    }
    const std::string_view text = padded ? padded->text() : std::string_view(mapped.data(), mapped.size());
    // The stamp (size and checksum of the text) is taken beside the reading.
    std::future<StoreStamp> stamped;
    if (stamp) stamped = std::async(std::launch::async, [text] { return stamp_of(text); });
    try {
        // The fast reader checks the UTF-8 as it goes; a text it does not
        // take is checked here first, for the reason's words.
        std::optional<AppData> data = read_store_fast(text, codec.unprotect);
        if (!data) {
            if (!valid_utf8(text)) {
                reason = "stream did not contain valid UTF-8";
                return std::nullopt;
            }
            data = read_json<AppData>(text, codec.unprotect);
        }
        if (stamp) *stamp = stamped.get();
        return data;
    } catch (const JsonError& e) {
        reason = e.what();
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> unusable_store_file(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec || !fs::exists(st) || fs::is_regular_file(st)) return std::nullopt;
    const char* kind = fs::is_directory(st)                                 ? "a folder"
                       : fs::is_fifo(st)                                    ? "a FIFO"
                       : fs::is_block_file(st) || fs::is_character_file(st) ? "a device"
                       : fs::is_socket(st)                                  ? "a socket"
                                                                            : "not a regular file";
    return "The store file " + file.string() + " is " + kind +
           ", not a regular file. Copperquill cannot keep its data there; move it away and start again.";
}

AppData load_store(const fs::path& file, const SecretCodec& codec, LoadLog log, std::string* set_aside_as,
                   JournalLoad* journal, StoreUpgrade upgrade) {
    JournalLoad ignored_journal;
    if (journal == nullptr) journal = &ignored_journal;
    *journal = JournalLoad{};
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
        AppData fresh = new_store();
        if (!file.parent_path().empty()) fs::create_directories(file.parent_path(), ec);
        // A journal without its store file is kept aside before anything is written.
        load_journal(file, codec, std::nullopt, KeptJournal::Why::store_file_missing, fresh, {}, log, *journal);
        // Written straight to the file; a failure is left to the next save.
        const std::string text = to_json(fresh, file_options(codec));
        if (write_file_durably(file, text) == 0) journal->base = stamp_of(text);
        return fresh;
    }

    // Every read of the file is tidied and brought up the same way, so the
    // journal (written on the store as it was then) applies to it.
    auto tidy = [&](AppData& d) {
        tidy_loaded_store(d);
        if (upgrade) upgrade(d, log);
    };
    std::string reason;
    StoreStamp stamp;
    std::optional<AppData> data = read_store_file(file, codec, reason, &stamp);
    if (data) journal->base = stamp;
    if (!data) {
        // A save that had to rewrite the file in place and failed half way left
        // the complete store in the temporary file.
        std::string ignored;
        data = read_store_file(temp_path_for(file), codec, ignored);
        std::string aside = set_aside(file, reason, log,
                                      data ? "using the complete copy in " + temp_path_for(file).filename().string()
                                           : std::string("starting with a new store"));
        if (set_aside_as) *set_aside_as = std::move(aside);
        if (!data) {
            AppData fresh = new_store();
            load_journal(file, codec, std::nullopt, KeptJournal::Why::store_file_set_aside, fresh, {}, log, *journal);
            return fresh;
        }
    }
    tidy(*data);
    // The journal was written on the store as tidied, so it is replayed after.
    if (journal->base) {
        auto reread = [&] {
            std::string ignored;
            std::optional<AppData> again = read_store_file(file, codec, ignored);
            if (!again) throw std::runtime_error("the store file changed while it was read: " + ignored);
            tidy(*again);
            return std::move(*again);
        };
        load_journal(file, codec, journal->base, KeptJournal::Why::store_file_changed, *data, reread, log, *journal);
    } else {
        // Its journal extended the file set aside.
        load_journal(file, codec, std::nullopt, KeptJournal::Why::store_file_set_aside, *data, {}, log, *journal);
    }
    issue_ids_after(*data);
    return std::move(*data);
}

namespace {

// The last millisecond handed out by new_id. Ids run ahead of the clock when
// many are made in a burst (an import, a restore, a busy counter), so a
// program started soon after could hand out an id the store already holds:
// the floor is raised past every id of a store as it is loaded or restored.
std::atomic<long long> g_last_id{0};

// The number after the last '-' of an id ("cust-1734300000123"), or 0.
long long id_millis(std::string_view id) {
    const std::size_t dash = id.rfind('-');
    if (dash == std::string_view::npos || id.size() - dash - 1 > 18 || dash + 1 == id.size()) return 0;
    long long v = 0;
    for (const char ch : id.substr(dash + 1)) {
        if (ch < '0' || ch > '9') return 0;
        v = v * 10 + (ch - '0');
    }
    return v;
}

void raise_floor(long long to) {
    long long prev = g_last_id.load();
    while (prev < to && !g_last_id.compare_exchange_weak(prev, to)) {}
}

}  // namespace

void issue_ids_after(const AppData& data) {
    long long most = 0;
    auto scan = [&](const auto& list) {
        for (const auto& r : list) most = std::max(most, id_millis(r.id));
    };
    scan(data.companies);
    scan(data.customers);
    scan(data.suppliers);
    scan(data.products);
    scan(data.stock_adjustments);
    scan(data.transporters);
    scan(data.documents);
    most = std::max(most, id_millis(data.profile.id));
    raise_floor(most);
}

std::string new_id(std::string_view prefix) {
    const long long now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    long long prev = g_last_id.load();
    long long next;
    do {
        next = now > prev ? now : prev + 1;
    } while (!g_last_id.compare_exchange_weak(prev, next));
    return std::string(prefix) + std::to_string(next);
}

}  // namespace cq
