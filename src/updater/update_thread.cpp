#include "updater/update_thread.hpp"

namespace cq {

// Placeholder until the updater lands: no background checks yet.
void start_update_thread(UpdaterStatus&) {}

}  // namespace cq
