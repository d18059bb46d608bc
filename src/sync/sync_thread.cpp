#include "sync/sync_thread.hpp"

namespace cq {

// Placeholder until the sync engine lands: no background sync yet.
void start_sync_thread(AppState&) {}

}  // namespace cq
