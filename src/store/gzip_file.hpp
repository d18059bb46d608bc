// Files in gzip form (RFC 1952), as the daily backups are kept: written and
// read a chunk at a time, so a store of a gigabyte never sits in memory
// compressed and whole at once.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cq {

// Writes `from` compressed to `to` (created or truncated) and flushes it to
// disk; 0, or the errno of a file failure (EIO for the compressor's own).
int gzip_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The text a gzip file holds; nullopt when it cannot be read or is not whole
// gzip data (cut short, damaged).
std::optional<std::string> read_gzip_file(const std::filesystem::path& file);

}  // namespace cq
