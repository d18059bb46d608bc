// Checks of UTF-8 text. They sit at the bottom of the program because every
// layer meets outside bytes: the platform layer its environment, the store
// its file, the API its requests.
#pragma once

#include <string_view>

namespace cq {

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool valid_utf8(std::string_view bytes);

}  // namespace cq
