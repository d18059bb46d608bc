#include "api/backup_handlers.hpp"

#include <utility>

#include "api/record_ops.hpp"

namespace cq {

Response handle_backup(AppState& state, const Request&) {
    // A writer failure (JsonError) is answered 500 with its message.
    std::string text = state.store.read(
        [](const AppData& d) { return to_json(d, {.indent = true, .secrets = SecretMode::omit_value}); });
    return Response::json(std::move(text));
}

Response handle_restore(AppState& state, const Request& req) {
    if (!valid_utf8(req.body)) throw HttpError(400, "stream did not contain valid UTF-8");
    // Decoded with no lock held, by the same reader as the store file, so
    // whatever is restored can be written back and read again.
    AppData restored;
    try {
        restored = read_json<AppData>(req.body);
    } catch (const JsonError& e) {
        throw HttpError(400, std::string("Invalid backup JSON: ") + e.what());
    }
    if (!all_finite(restored)) throw HttpError(400, "Invalid backup JSON: number out of range");
    // A backup carries no token, and a token taken from another store file
    // is not trusted either: the account logs in again.
    restored.user_account.auth_token.clear();
    state.store.write([&](AppData& d) { d = std::move(restored); });
    state.store.save();
    return Response::success();
}

}  // namespace cq
