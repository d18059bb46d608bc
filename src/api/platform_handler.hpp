// The operating system the program runs on, for the texts that name it.
#pragma once

#include "api/http_types.hpp"

namespace cq {

// GET /api/platform: {"platform":"Linux"}.
Response handle_platform(const Request& req);

}  // namespace cq
