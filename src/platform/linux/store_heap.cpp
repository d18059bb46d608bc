// The heap of a large store: huge pages, what the load and large answers leave
// free given back, and large blocks kept apart (see platform.hpp).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/platform.hpp"

namespace cq::platform {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
// Set in the restarted process: "=" and the caller's GLIBC_TUNABLES, or "-"
// when it had none.
constexpr const char* kRestarted = "COPPERQUILL_HEAP_RESTART";
// Below this the few thousand faults of a small store cost less than a restart.
constexpr std::uintmax_t kLargeStore = std::uintmax_t{32} << 20;

// Transparent huge pages are given to memory that asks for them, and only to it.
bool huge_pages_on_request() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos;
}

void put_back(const char* before) {
    if (before[0] == '=') ::setenv(kTunables, before + 1, 1);
    else ::unsetenv(kTunables);
    ::unsetenv(kRestarted);
}

}  // namespace

void prepare_heap_for_store(std::uintmax_t store_bytes, char** argv) {
    if (const char* before = std::getenv(kRestarted)) {
        const std::string kept = before;
        put_back(kept.c_str());
        return;
    }
    if (store_bytes < kLargeStore || !huge_pages_on_request()) return;
    const char* tunables = std::getenv(kTunables);
    // A setting of the user's own is left as it is.
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.hugetlb") != nullptr) return;
    const std::string before = tunables != nullptr ? "=" + std::string(tunables) : "-";
    const std::string asked =
        tunables != nullptr && *tunables != '\0' ? std::string(tunables) + ":" + kHugePages : std::string(kHugePages);
    ::setenv(kRestarted, before.c_str(), 1);
    ::setenv(kTunables, asked.c_str(), 1);
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv);
    put_back(before.c_str());  // not restarted: go on as we are
}

void release_free_memory() { ::malloc_trim(0); }

void map_large_blocks_apart() {
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Fixing the threshold fixes the trimming threshold too, at 128 KB: the
    // heaps would then shrink and grow again (fresh pages to fault in) on
    // every request. Small blocks' free memory is kept up to this much, and
    // handed back by release_free_memory.
    ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace cq::platform
