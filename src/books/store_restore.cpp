#include "books/store_restore.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "books/store_upgrade.hpp"
#include "store/reserved_id_renewal.hpp"
#include "store/restore_undo.hpp"

namespace cq {

std::string restore_store(Store& store, AppData restored) {
    // A backup carries no token, and a token taken from another store file
    // is not trusted either: the account logs in again.
    restored.user_account.auth_token.clear();
    restored.user_account.auth_token_url.clear();
    // New records take ids past the backup's own (it may come from a PC whose
    // clock ran ahead).
    issue_ids_after(restored);
    // Records under the ids of the old sample data would be removed at the
    // next start: they are taken in under new ids instead.
    renew_reserved_ids(restored);
    // A backup of an earlier version is brought up as a loaded store is.
    upgrade_store(restored, nullptr);
    // The data being replaced is kept first, so the restore can be undone;
    // without that copy nothing is restored.
    const std::string undo = store.write([&](AppData& d) {
        std::optional<std::string> kept;
        try {
            const std::string current = to_json(d, {.indent = true, .secrets = SecretMode::omit_value});
            kept = keep_restore_undo(store.file(), current, std::chrono::system_clock::now());
        } catch (const JsonError&) {
            kept.reset();
        }
        if (!kept)
            throw Failure(FailureKind::failed,
                          "The data being replaced could not be kept in the backups folder; nothing was restored");
        d = std::move(restored);
        return *kept;
    });
    (void)store.save();  // the outcome is in the save status
    return undo;
}

}  // namespace cq
