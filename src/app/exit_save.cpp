#include "app/exit_save.hpp"

#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/crash_log.hpp"
#include "store/clock.hpp"

namespace cq {

namespace fs = std::filesystem;

namespace {

// The store's retry on a thread of its own, so that a save that hangs (a
// network folder gone) holds the exit up for `wait` at most. True when the
// store file then holds every change; the thread is left to the process end.
std::optional<bool> saved_in_time(const Store& store, std::chrono::milliseconds wait) {
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> outcome = done->get_future();
    // retry_save waits for a save under way before it looks at the status.
    std::thread([&store, done] { done->set_value(!store.retry_save().has_value()); }).detach();
    if (outcome.wait_for(wait) != std::future_status::ready) return std::nullopt;
    return outcome.get();
}

// Folds the journal into the store file, so that the file alone holds the
// whole store; on a thread of its own, waited for `wait` at most. Ending the
// process at any step of the fold loses nothing (what is not folded yet is
// left to the next start), and a failure is logged by the store.
void fold_journal(const Store& store, std::chrono::milliseconds wait) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([&store, done] {
        (void)store.fold();
        done->set_value();
    }).detach();
    finished.wait_for(wait);
}

// Writes `text` as `file`; 0 or the errno of the failure (the part written removed).
int write_copy(const FileOps& ops, const fs::path& folder, const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) return ec ? ec.value() : ENOTDIR;
    int err = 0;
    try {
        FileSink sink(ops, file, FileSink::Mode::replace);
        std::string rest = text;  // the sink may consume it; another folder may need it
        err = sink.finish(rest);
    } catch (const std::exception&) {
        err = errno != 0 ? errno : EIO;
    }
    if (err != 0) fs::remove(file, ec);
    return err;
}

}  // namespace

std::vector<fs::path> emergency_copy_folders(const fs::path& log_dir, const fs::path& data_dir,
                                             const fs::path& temp_dir, const fs::path& home) {
    std::vector<fs::path> out;
    for (const fs::path& p : {log_dir, data_dir, temp_dir, home}) {
        if (p.empty()) continue;
        bool seen = false;
        for (const fs::path& q : out) seen = seen || (q / "").lexically_normal() == (p / "").lexically_normal();
        if (!seen) out.push_back(p);
    }
    return out;
}

std::optional<std::string> save_before_exit(const Store& store, const ExitSave& how,
                                            std::chrono::system_clock::time_point now) {
    const SaveStatus before = store.save_status();
    const std::optional<bool> saved = saved_in_time(store, how.save_wait);
    if (saved == true) {
        if (!before.saved) write_crash_log("Store saved on exit.");
        fold_journal(store, how.save_wait);
        return std::nullopt;
    }
    const SaveStatus status = store.save_status();
    const std::string reason =
        saved ? status.error
              : "the save did not finish within " + std::to_string((how.save_wait.count() + 999) / 1000) + " s";
    const std::string since = before.since.empty() ? status.since : before.since;
    const std::string what = status.unsaved_changes > 0
                                 ? std::to_string(status.unsaved_changes) + " change(s) made since " + since
                                 : std::string("the last changes");

    std::string text;
    try {
        text = store.file_text();
    } catch (const std::exception& e) {
        write_crash_log("On exit: " + reason + "; " + what + " could not be copied either: " + e.what());
        return "Copperquill could not save your last changes (" + reason + ") and could not copy them.";
    }
    const std::string name = "data.unsaved-" + utc_file_stamp(now) + ".json";
    std::string tried;
    for (const fs::path& folder : how.copy_folders) {
        const fs::path copy = folder / name;
        const int err = write_copy(how.ops, folder, copy, text);
        if (err == 0) {
            write_crash_log("On exit: " + reason + "; " + what + " are kept in " + copy.string() +
                            " (restore it from the Backup screen).");
            return "Copperquill could not save your last changes (" + reason + ").\n\nThey are kept in " +
                   copy.string() + ". Restore that file from the Backup screen once the data folder is fixed.";
        }
        tried += (tried.empty() ? "" : "; ") + folder.string() + ": " + std::strerror(err);
    }
    write_crash_log("On exit: " + reason + "; " + what + " could not be copied either (" + tried + ").");
    return "Copperquill could not save your last changes (" + reason + ") and could not copy them to any folder (" +
           tried + ").";
}

}  // namespace cq
