// CRC-32C (Castagnoli), the checksum of the journal's records and of the
// store file a journal extends. Uses the processor's crc32 instruction where
// there is one.
#pragma once

#include <cstdint>
#include <string_view>

namespace cq {

// Continues `crc` (0 for a new text) over `bytes`.
std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace cq
