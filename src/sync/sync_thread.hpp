// The background sync: every 30 seconds, one run when automatic sync is on
// and records are pending; in between, a probe of the cloud whenever the
// status asks for a fresher online state. A run that pushed records and had none accepted
// doubles the wait before the next background attempt (up to 30 minutes); an
// accepted push anywhere, a settings update or a change of the pending data
// ends that wait.
#pragma once

#include <chrono>

#include "store/store.hpp"
#include "sync/sync_state.hpp"

namespace cq {

// Starts the background thread (detached; it lives as long as the process).
void start_sync_thread(Store& store, SyncState& sync);

// One wake-up of the background thread at `now`: decides whether to run, runs
// and saves on success. Returns true when a run was made.
bool background_sync_tick(Store& store, SyncState& sync, std::chrono::steady_clock::time_point now);

// The wait after `failures` consecutive background runs with no accepted push:
// the interval doubled per failure, at most `max`.
std::chrono::seconds backoff_delay(int failures, std::chrono::seconds interval, std::chrono::seconds max);

}  // namespace cq
