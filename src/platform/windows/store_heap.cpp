// The heap of a large store (see platform.hpp). Windows gives large pages
// only to a process holding the lock-pages privilege, which a desktop
// program does not ask for, and its heap returns most free memory by itself;
// compacting the C runtime's heap and the process heap decommits the free
// blocks they still hold.
#include <malloc.h>
#include <windows.h>

#include "platform/platform.hpp"

namespace cq::platform {

void prepare_heap_for_store(std::uintmax_t, char**) {}

void release_free_memory() {
    (void)::_heapmin();
    (void)::HeapCompact(::GetProcessHeap(), 0);
}

void map_large_blocks_apart() {}

}  // namespace cq::platform
