// The shared state every request handler and the sync thread work on. Created
// once at start-up and passed by reference; never global.
#pragma once

#include <filesystem>

#include "store/store.hpp"
#include "sync/sync_state.hpp"

namespace cq {

struct AppState {
    AppState(std::filesystem::path store_file, AppData data, SecretCodec codec = {})
        : store(std::move(store_file), std::move(data), codec) {}

    Store store;
    SyncState sync;  // last sync outcome and the "running" flag (sync engine)
    int port = 0;    // the port the server is bound to (Host allow-list)
};

}  // namespace cq
