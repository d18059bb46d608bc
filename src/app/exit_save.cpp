#include "app/exit_save.hpp"

#include <cstring>

#include "app/crash_log.hpp"
#include "store/clock.hpp"
#include "store/file_sink.hpp"

namespace cq {

namespace fs = std::filesystem;

std::optional<std::string> save_before_exit(const Store& store, const fs::path& log_dir,
                                            std::chrono::system_clock::time_point now) {
    if (store.saved()) {
        // The journal is folded into the store file, so the file alone is the
        // whole store; a failure keeps the journal (and is logged by the store).
        (void)store.compact();
        return std::nullopt;
    }
    const SaveStatus before = store.save_status();
    if (!store.retry_save()) {
        write_crash_log("Store saved on exit.");
        return std::nullopt;
    }
    const SaveStatus status = store.save_status();
    const std::string count = std::to_string(status.unsaved_changes) + " change(s) made since " +
                              (before.since.empty() ? status.since : before.since);

    const fs::path copy = log_dir / ("data.unsaved-" + utc_file_stamp(now) + ".json");
    int err = 0;
    try {
        std::string text = store.file_text();
        std::error_code ignored;
        fs::create_directories(log_dir, ignored);
        FileSink sink(system_file_ops(), copy, FileSink::Mode::replace);
        err = sink.finish(text);
    } catch (const std::exception& e) {
        write_crash_log("On exit: " + status.error + "; " + count + " could not be copied either: " + e.what());
        return "Copperquill could not save your last changes (" + status.error + ") and could not copy them.";
    }
    if (err != 0) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        write_crash_log("On exit: " + status.error + "; " + count + " could not be copied to " + copy.string() +
                        " either: " + std::strerror(err));
        return "Copperquill could not save your last changes (" + status.error + ") and could not copy them.";
    }
    write_crash_log("On exit: " + status.error + "; " + count + " are kept in " + copy.string() +
                    " (restore it from the Backup screen).");
    return "Copperquill could not save your last changes (" + status.error + ").\n\nThey are kept in " +
           copy.string() + ". Restore that file from the Backup screen once the data folder is fixed.";
}

}  // namespace cq
