// The copies of unreadable store files set aside at start-up,
// "data.corrupt-<UTC stamp>[-<n>].json" beside the store file. Each holds a
// whole store, so only the newest few are kept.
#pragma once

#include <cstddef>
#include <filesystem>

namespace cq {

inline constexpr std::size_t kCorruptCopiesKept = 5;

// Removes all but the newest `keep` copies in `folder` (newest by stamp, then
// by number); other files are left alone. Failures are ignored.
void prune_corrupt_copies(const std::filesystem::path& folder, std::size_t keep = kCorruptCopiesKept);

}  // namespace cq
