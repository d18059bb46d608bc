// Sync bookkeeping shared between the sync thread and the status endpoint.
#pragma once

#include <mutex>
#include <string>

namespace cq {

struct SyncState {
    mutable std::mutex mutex;
    bool running = false;
    std::string last_message;
};

}  // namespace cq
