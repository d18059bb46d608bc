// Linux: random bytes from OpenSSL's generator (random.hpp).
#include "platform/random.hpp"

#include <openssl/rand.h>

#include <climits>

namespace cq::platform {

bool fill_random(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
        const int step = size > INT_MAX ? INT_MAX : static_cast<int>(size);
        if (RAND_bytes(bytes, step) != 1) return false;
        bytes += step;
        size -= static_cast<std::size_t>(step);
    }
    return true;
}

}  // namespace cq::platform
