// Random bytes from the system's cryptographic source: OpenSSL's generator
// on Linux (seeded from the kernel's), BCryptGenRandom on Windows.
#pragma once

#include <cstddef>

namespace cq::platform {

// Fills `size` bytes at `out`; false when the system's source failed (the
// bytes are then not to be used).
bool fill_random(void* out, std::size_t size);

}  // namespace cq::platform
