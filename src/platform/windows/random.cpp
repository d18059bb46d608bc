// Windows: random bytes from the system's preferred generator (random.hpp).
#include "platform/random.hpp"

#include <windows.h>
#include <bcrypt.h>

#include <climits>

namespace cq::platform {

bool fill_random(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ULONG step = size > ULONG_MAX ? ULONG_MAX : static_cast<ULONG>(size);
        if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, step, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
        bytes += step;
        size -= step;
    }
    return true;
}

}  // namespace cq::platform
