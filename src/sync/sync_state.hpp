// Sync bookkeeping shared by the sync runs (trigger, login, background thread)
// and the status endpoint.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#ifndef COPPERQUILL_PROBE_URL
#define COPPERQUILL_PROBE_URL "https://www.google.com/generate_204"
#endif

namespace cq {

// The outcome of one sync run, as answered by the trigger and the login.
struct SyncResult {
    bool success = false;  // the cloud was reached and the run finished
    bool is_online = false;
    int synced_documents = 0;
    int synced_customers = 0;
    int synced_products = 0;
    int synced_suppliers = 0;
    std::string timestamp;  // start of the run, RFC 3339 UTC
    std::string message;
    // Not answered: how many record pushes the run made (accepted or not).
    int pushed = 0;

    int accepted() const { return synced_documents + synced_customers + synced_products + synced_suppliers; }
};

// Addresses and time-outs of the cloud exchanges. Fixed at start-up; tests
// point them at a local fake cloud and shorten them.
struct SyncSettings {
    std::string probe_url = COPPERQUILL_PROBE_URL;  // probed when no cloud address is set
    long probe_timeout_ms = 2500;
    long login_timeout_ms = 15000;
    long push_timeout_ms = 30000;
    std::chrono::seconds background_interval{30};
    std::chrono::seconds max_backoff{30 * 60};
    // How old the last probe may be before a status request asks the
    // background thread for a new one.
    std::chrono::seconds probe_max_age{10};
};

struct SyncState {
    SyncSettings settings;

    // Held for the whole of a run: runs never overlap, so a record is never
    // sent twice by two runs at once. Never taken while holding the store lock.
    std::mutex run_mutex;

    mutable std::mutex mutex;  // guards everything below
    bool running = false;
    std::optional<SyncResult> last_result;
    // Background back-off: consecutive background runs that pushed records and
    // had none accepted, when the next background attempt is due, and the
    // fingerprint of the pending data when the last of them ran (a change
    // through the API alters it and ends the wait).
    int failed_background_runs = 0;
    std::chrono::steady_clock::time_point next_background_at{};
    std::size_t backoff_fingerprint = 0;

    // The online state the status answers: the outcome of the last probe,
    // made by a run or by the background thread, never by the status itself
    // (a page of another site could otherwise make it send the token).
    bool online = false;
    std::optional<std::chrono::steady_clock::time_point> probed_at;
    // A status request found the probe stale: the background thread, woken
    // through `wake`, probes again.
    bool probe_wanted = false;
    std::condition_variable wake;

    void record_probe(bool reached) {
        std::lock_guard lock(mutex);
        online = reached;
        probed_at = std::chrono::steady_clock::now();
    }

    // Ends a background back-off: the next tick may run at once.
    void reset_backoff() {
        std::lock_guard lock(mutex);
        failed_background_runs = 0;
    }
};

}  // namespace cq
