// The background sync thread, started once at start-up.
#pragma once

#include "api/app_state.hpp"

namespace cq {

void start_sync_thread(AppState& state);

}  // namespace cq
