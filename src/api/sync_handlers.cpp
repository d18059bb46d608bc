#include "api/sync_handlers.hpp"

#include <chrono>
#include <mutex>
#include <string>

#include "sync/cloud_payloads.hpp"
#include "sync/sync_engine.hpp"

namespace cq {

using cloud::Json;

Response handle_sync_status(AppState& state, const Request&) {
    struct Copy {
        std::string user_id, user_email, user_name, cloud_url;
        bool sync_enabled = true, auto_sync = true, is_logged_in = false;
        std::size_t pending = 0;
        OptString last_synced_at;
        bool has_token = false;
    } c;
    try {
        state.store.read([&](const AppData& d) {
            const UserAccount& a = d.user_account;
            c = Copy{a.id,        a.email,        a.full_name,      a.cloud_api_url,  a.sync_enabled,
                     a.auto_sync, a.is_logged_in, pending_count(d), a.last_synced_at, !token_for_address(a).empty()};
        });
    } catch (const PoisonedLock&) {
        c = Copy{"usr_local",  kOfflineEmail, "Local Account", kDefaultCloudDataUrl, true, true, false, 0,
                 std::nullopt, false};
    }
    bool online = false, running = false;
    Json last = nullptr;
    {
        SyncState& sync = state.sync;
        std::unique_lock lock(sync.mutex);
        const auto asked = std::chrono::steady_clock::now();
        if (!sync.probed_at || asked - *sync.probed_at >= sync.settings.probe_max_age) {
            // A probe by the background thread, waited for as long as a probe may take.
            sync.probe_wanted = true;
            sync.wake.notify_all();
            sync.wake.wait_for(lock, std::chrono::milliseconds(sync.settings.probe_timeout_ms + 500),
                               [&] { return sync.probed_at && *sync.probed_at >= asked; });
        }
        online = sync.online;
        running = sync.running;
        if (sync.last_result) last = sync_result_json(*sync.last_result);
    }
    Json status{{"is_online", online},
                {"user_id", c.user_id},
                {"user_email", c.user_email},
                {"user_name", c.user_name},
                {"cloud_url", c.cloud_url},
                {"sync_enabled", c.sync_enabled},
                {"auto_sync", c.auto_sync},
                {"is_logged_in", c.is_logged_in},
                {"pending_count", c.pending},
                {"last_synced_at", c.last_synced_at ? Json(*c.last_synced_at) : Json(nullptr)},
                {"message", status_message(online, c.pending)},
                {"is_syncing", running},
                // Whether records can be sent: a token issued by this address is held.
                {"has_token", c.has_token},
                {"last_result", last}};
    return Response::json(cloud::dump(status));
}

Response handle_sync_trigger(AppState& state, const Request&) {
    const SyncResult result = run_sync(state.store, state.sync);
    if (result.success) (void)state.store.save();
    return Response::json(cloud::dump(sync_result_json(result)));
}

}  // namespace cq
