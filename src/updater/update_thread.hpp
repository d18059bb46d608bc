// The background update thread: a check 10 seconds after start, then one every
// 4 hours, for as long as the process runs. With automatic updates off the
// checks still run and report, but start no download.
#pragma once

#include "updater/updater_status.hpp"

namespace cq {

void start_update_thread(UpdaterStatus& status);

}  // namespace cq
