// The background update-check thread, started once at start-up.
#pragma once

#include "updater/updater_status.hpp"

namespace cq {

void start_update_thread(UpdaterStatus& status);

}  // namespace cq
