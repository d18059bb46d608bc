#include "store/journal_load.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "store/corrupt_copies.hpp"
#include "store/file_sink.hpp"
#include "store/journal_change.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

// The whole text of a file; nullopt when it cannot be read.
std::optional<std::string> read_whole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream buf;
    if (in) buf << in.rdbuf();
    if (!in || in.bad()) return std::nullopt;
    return std::move(buf).str();
}

// Keeps the journal under a new copy's name beside it: moved there (`move`)
// or copied (its `text`, flushed to disk before anything else happens to the
// journal). Answers the copy's name, or "" with the reason in `error`.
std::string keep_aside(const fs::path& journal, const std::optional<std::string>& text, bool move, std::string& error) {
    const fs::path dir = journal.parent_path();
    const fs::path aside = new_corrupt_copy_path(dir, ".journal");
    std::error_code ec;
    if (move) {
        fs::rename(journal, aside, ec);
        if (!ec) {
            sync_directory(system_file_ops(), dir);
            prune_corrupt_copies(dir);
            return aside.filename().string();
        }
        error = ec.message();
    }
    if (!text) {
        if (error.empty()) error = "it cannot be read";
        return {};
    }
    std::string copy = *text;
    FileSink sink(system_file_ops(), aside, FileSink::Mode::replace);
    if (const int err = sink.finish(copy); err != 0) {
        error = std::error_code(err, std::generic_category()).message();
        fs::remove(aside, ec);
        return {};
    }
    sync_directory(system_file_ops(), dir);
    // Moved by copying: the journal itself goes (a new one is started on the store file).
    if (move) fs::remove(journal, ec);
    prune_corrupt_copies(dir);
    return aside.filename().string();
}

KeptJournal kept_for(KeptJournal::Why why, std::string detail) {
    KeptJournal k;
    k.why = why;
    k.detail = std::move(detail);
    return k;
}

// Whether the fold that wrote the store file `base` left its new journal
// beside the old one: a crash came between the store file's rename and the
// journal's, and the store file holds the old journal's changes.
bool fold_left_its_journal(const fs::path& journal, StoreStamp base) {
    const std::optional<std::string> text = read_whole(prepared_journal_path(journal));
    return text && scan_journal(*text, base).header == JournalScan::Header::ok;
}

// Applies every record of `scan` to `data`; "" or why one does not apply.
std::string apply_all(const JournalScan& scan, AppData& data, SecretReader unprotect) {
    DocumentPositions positions;
    try {
        for (std::string_view record : scan.records) apply_change(record, data, positions, unprotect);
    } catch (const JsonError& e) {
        return e.what();
    } catch (const ChangeConflict& e) {
        return e.what();
    }
    return {};
}

}  // namespace

void load_journal(const fs::path& file, const SecretCodec& codec, std::optional<StoreStamp> base, KeptJournal::Why why,
                  AppData& data, const std::function<AppData()>& reread, LoadLog log, JournalLoad& out) {
    const fs::path journal = journal_path_for(file);
    std::error_code ec;
    if (!fs::exists(journal, ec)) return;
    const std::optional<std::string> text = read_whole(journal);
    auto say = [&](const std::string& line) {
        if (log) log("Journal " + journal.string() + " " + line);
    };

    // Sets a journal that is to be left out whole out of the way, unless it
    // holds no saves at all, and tries its records on the store as loaded.
    auto keep_unapplied = [&](KeptJournal kept, const std::string& found) {
        if (!text) {
            kept.replay_refusal = "it cannot be read";
        } else if (const JournalScan any = scan_journal(*text, std::nullopt);
                   any.header == JournalScan::Header::damaged) {
            kept.replay_refusal = "its header is damaged";
        } else {
            kept.records = any.records.size();
            if (any.records.empty() && any.rest != JournalScan::Rest::damaged) {
                fs::remove(journal, ec);
                say(found + " and holds no saves; left out.");
                return;
            }
            AppData trial = data;
            kept.replay_refusal = replay_records(*text, trial, codec.unprotect).refusal;
        }
        std::string error;
        kept.name = keep_aside(journal, text, true, error);
        if (kept.name.empty()) {
            // Never overwritten: it stays, and the store does without a journal.
            out.untouchable = true;
            kept.name = journal.filename().string();
            kept.replay_refusal = "it could not be kept aside";
            say(found + " and could not be kept aside (" + error +
                "); it stays where it is, none of it used, and saves write the store file whole.");
        } else {
            say(found + "; kept as " + (journal.parent_path() / kept.name).string() + ", none of its " +
                std::to_string(kept.records) + " save(s) used" +
                (kept.replay_refusal.empty() ? "; they can be replayed on the store."
                                             : "; they do not fit the store as loaded (" + kept.replay_refusal + ")."));
        }
        out.kept = std::move(kept);
    };

    if (!base) {
        const bool missing = why == KeptJournal::Why::store_file_missing;
        keep_unapplied(kept_for(why, missing ? "the store file it extends is missing"
                                             : "the store file it extends could not be read"),
                       missing ? "has no store file to extend" : "extends the store file set aside");
        return;
    }
    JournalScan scan;
    if (text) scan = scan_journal(*text, *base);
    else scan.header = JournalScan::Header::damaged;
    if (scan.header == JournalScan::Header::damaged) {
        keep_unapplied(kept_for(KeptJournal::Why::unreadable, text ? "its header is damaged" : "it cannot be opened"),
                       text ? "has a damaged header" : "cannot be opened");
        return;
    }
    std::function<AppData()> reread_all = reread;
    if (scan.header == JournalScan::Header::other_store) {
        if (fold_left_its_journal(journal, *base)) {
            // The journal the fold prepared holds the saves made while it
            // ran (none from a fold of the whole store in memory); the first
            // save writes the store whole, which starts a journal on it.
            const std::optional<std::string> prepared = read_whole(prepared_journal_path(journal));
            const JournalScan next = scan_journal(*prepared, *base);
            if (!next.records.empty()) {
                if (const std::string failure = apply_all(next, data, codec.unprotect); !failure.empty()) {
                    data = reread();
                    say("was folded, and the saves made during the fold do not apply (" + failure + ").");
                }
                out.fold_interrupted = true;
            }
            say("extends an earlier store file, which now holds its changes; left out.");
            return;
        }
        // A fold under way: the store file, the folding journal, then this one.
        const fs::path folding = folding_journal_path(journal);
        const std::optional<std::string> folded = fs::exists(folding, ec) ? read_whole(folding) : std::nullopt;
        std::optional<JournalScan> folded_scan;
        if (folded && text) folded_scan = scan_journal(*folded, *base);
        if (folded_scan && folded_scan->header == JournalScan::Header::ok && folded_scan->numbered &&
            folded_scan->rest == JournalScan::Rest::none && scan.base == stamp_of(*folded)) {
            if (const std::string failure = apply_all(*folded_scan, data, codec.unprotect); failure.empty()) {
                reread_all = [&] {
                    AppData again = reread();
                    (void)apply_all(*folded_scan, again, codec.unprotect);
                    return again;
                };
                scan = scan_journal(*text, stamp_of(*folded));
                out.folding = true;
            } else {
                data = reread();
                say("was being folded, and its folded part does not apply (" + failure + ").");
            }
        }
    }
    if (scan.header == JournalScan::Header::other_store) {
        // Saves the fold had not folded yet are kept too, never dropped.
        const fs::path folding = folding_journal_path(journal);
        if (fs::exists(folding, ec)) {
            std::string error;
            const std::string kept = keep_aside(folding, read_whole(folding), true, error);
            if (!kept.empty()) say("was being folded; its folded part is kept as " + kept + ".");
        }
        keep_unapplied(
            kept_for(KeptJournal::Why::store_file_changed, "the store file was changed after the journal was started"),
            "extends another version of " + file.filename().string() +
                " (the file was changed since Copperquill last wrote it)");
        return;
    }

    // Records are applied in order; one that does not apply ends the replay
    // before it, on the store as it was read.
    DocumentPositions positions;
    std::size_t applied = 0;
    std::string failure;
    for (; applied < scan.records.size(); ++applied) {
        try {
            apply_change(scan.records[applied], data, positions, codec.unprotect);
        } catch (const JsonError& e) {
            failure = e.what();
            break;
        } catch (const ChangeConflict& e) {
            failure = e.what();
            break;
        }
    }
    std::size_t end = scan.valid_end;
    std::optional<KeptJournal> kept;
    if (!failure.empty()) {
        end = scan.frame_starts[applied];
        data = reread_all();
        positions = DocumentPositions{};
        for (std::size_t i = 0; i < applied; ++i) apply_change(scan.records[i], data, positions, codec.unprotect);
        kept = kept_for(KeptJournal::Why::does_not_apply,
                        "record " + std::to_string(applied + 1) + " does not apply (" + failure + ")");
    } else if (scan.rest == JournalScan::Rest::damaged) {
        kept = kept_for(KeptJournal::Why::damaged, scan.damage);
    } else if (scan.rest == JournalScan::Rest::torn) {
        say("ended in an unfinished record (" + std::to_string(scan.rest_bytes) +
            " bytes, a save cut off by the end of the process); dropped.");
    }
    if (kept) {
        // More than a torn last frame would go: the whole journal is kept first.
        kept->records = scan.records.size();
        kept->applied = applied;
        kept->replay_refusal = "the saves before the damage are in the store, and those after it cannot be read";
        std::string error;
        kept->name = keep_aside(journal, text, false, error);
        if (kept->name.empty()) {
            out.untouchable = true;
            kept->name = journal.filename().string();
            say("could not be replayed whole (" + kept->detail + ") and could not be kept aside (" + error +
                "); using the " + std::to_string(applied) +
                " record(s) before it, and it stays as it is: saves write the store file whole.");
            out.kept = std::move(kept);
            return;
        }
        say("could not be replayed whole (" + kept->detail + "); kept as " +
            (journal.parent_path() / kept->name).string() + ", using the " + std::to_string(applied) +
            " record(s) before it.");
        out.kept = std::move(kept);
    }
    // What follows the records applied is cut off now, so later appends follow them.
    std::error_code cut;
    if (end != text->size()) fs::resize_file(journal, end, cut);
    out.valid_end = cut ? 0 : end;
    out.records = static_cast<std::uint32_t>(applied);
    // An earlier version's journal is folded by the first save, which starts one of this form.
    out.earlier_form = !scan.numbered;
}

}  // namespace cq
