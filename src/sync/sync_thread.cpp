#include "sync/sync_thread.hpp"

#include <functional>
#include <utility>
#include <thread>

#include "sync/sync_engine.hpp"

namespace cq {
namespace {

// What the background thread needs to know, read under the read lock.
struct Gate {
    bool enabled = false;
    std::size_t pending = 0;
    std::size_t fingerprint = 0;  // of the pending records and the cloud settings
};

// The result depends on the order of calls, so equal data gives an equal fingerprint only when
// visited in the same order.
void mix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

template <class R>
void mix_pending(std::size_t& seed, const std::vector<R>& list) {
    const std::hash<std::string> hash;
    for (const R& r : list) {
        if (r.synced) continue;
        try {
            mix(seed, hash(to_json(r)));
        } catch (const JsonError&) {  // a number that cannot be written
            // Keeps the record in the fingerprint, though edits to its other fields go unseen
            // while it cannot be written.
            mix(seed, hash(r.id));
        }
    }
}

Gate read_gate(const Store& store) {
    try {
        return store.read([](const AppData& d) {
            Gate g;
            const UserAccount& a = d.user_account;
            g.enabled = a.auto_sync && a.sync_enabled && !token_for_address(a).empty();
            if (!g.enabled) return g;
            g.pending = pending_count(d);
            if (g.pending == 0) return g;
            const std::hash<std::string> hash;
            mix(g.fingerprint, hash(a.cloud_api_url));
            mix(g.fingerprint, hash(a.id));
            mix(g.fingerprint, hash(a.auth_token));
            mix_pending(g.fingerprint, d.customers);
            mix_pending(g.fingerprint, d.suppliers);
            mix_pending(g.fingerprint, d.products);
            mix_pending(g.fingerprint, d.documents);
            return g;
        });
    } catch (const PoisonedLock&) {
        return Gate{};
    }
}

}  // namespace

std::chrono::seconds backoff_delay(int failures, std::chrono::seconds interval, std::chrono::seconds max) {
    std::chrono::seconds delay = interval;
    for (int i = 0; i < failures && delay < max; ++i) delay *= 2;
    return std::min(delay, max);
}

bool background_sync_tick(Store& store, SyncState& sync, std::chrono::steady_clock::time_point now) {
    const Gate gate = read_gate(store);
    if (!gate.enabled || gate.pending == 0) return false;
    // A store that may not be written cannot mark what the cloud took, so
    // every run would push the same records again.
    if (!store.read_only_reason().empty()) return false;

    {
        std::lock_guard lock(sync.mutex);
        if (sync.failed_background_runs > 0) {
            if (gate.fingerprint != sync.backoff_fingerprint)
                sync.failed_background_runs = 0;  // something changed: try again now
            else if (now < sync.next_background_at) return false;
        }
    }

    const SyncResult result = run_sync(store, sync);
    if (result.success) (void)store.save();

    std::lock_guard lock(sync.mutex);
    if (result.pushed > 0 && result.accepted() == 0) {
        ++sync.failed_background_runs;
        sync.backoff_fingerprint = gate.fingerprint;
        sync.next_background_at = now + backoff_delay(sync.failed_background_runs, sync.settings.background_interval,
                                                      sync.settings.max_backoff);
    }
    return true;
}

void start_sync_thread(Store& store, SyncState& sync) {
    std::thread([&store, &sync] {
        auto next_tick = std::chrono::steady_clock::now() + sync.settings.background_interval;
        for (;;) {
            bool wanted = false;
            {
                std::unique_lock lock(sync.mutex);
                sync.wake.wait_until(lock, next_tick, [&] { return sync.probe_wanted; });
                wanted = std::exchange(sync.probe_wanted, false);
            }
            const auto now = std::chrono::steady_clock::now();
            bool ran = false;
            if (now >= next_tick) {
                next_tick = now + sync.settings.background_interval;
                ran = background_sync_tick(store, sync, now);  // a run probes too
            }
            if (wanted && !ran) probe_online(store, sync);
        }
    }).detach();
}

}  // namespace cq
