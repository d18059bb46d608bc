#include "api/platform_handler.hpp"

#include "platform/platform_name.hpp"
#include "store/json_write.hpp"

namespace cq {

Response handle_platform(const Request&) {
    std::string body = "{\"platform\":";
    write_json_string(body, platform::name);
    body += '}';
    return Response::json(std::move(body));
}

}  // namespace cq
