// The heap of a large store (see platform.hpp). Windows gives large pages
// only to a process holding the lock-pages privilege, which a desktop
// program does not ask for, and its heap returns free memory by itself.
#include "platform/platform.hpp"

namespace cq::platform {

void prepare_heap_for_store(std::uintmax_t, char**) {}

void release_free_memory() {}

}  // namespace cq::platform
