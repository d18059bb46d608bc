// The copies of unreadable store files set aside at start-up,
// "data.corrupt-<UTC stamp>[-<n>].json" beside the store file, and of
// journals that could not be replayed whole, "data.corrupt-<UTC stamp>[-<n>].journal".
// Each holds a whole store or a day's saves, so only the newest few of each
// kind are kept.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace cq {

inline constexpr std::size_t kCorruptCopiesKept = 5;

// Removes all but the newest `keep` copies of each kind in `folder` (newest
// by stamp, then by number); other files are left alone. Failures are ignored.
void prune_corrupt_copies(const std::filesystem::path& folder, std::size_t keep = kCorruptCopiesKept);

// A name for a new copy in `folder` ("data.corrupt-<stamp><suffix>", with
// "-<n>" when a copy of that second is there), suffix ".json" or ".journal".
std::filesystem::path new_corrupt_copy_path(const std::filesystem::path& folder, std::string_view suffix);

// Whether `name` is that of a kept journal copy (so a name from a request
// never reaches outside the folder).
bool is_corrupt_journal_name(std::string_view name);

}  // namespace cq
