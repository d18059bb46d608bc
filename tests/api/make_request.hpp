// A request as the router hands it to a handler, for calling handlers
// without a socket.
#pragma once

#include <string>
#include <utility>

#include "api/http_types.hpp"

namespace cq::test {

inline Request make_request(std::string method, std::string path, std::string body = {}) {
    Request r;
    r.method = std::move(method);
    r.target = path;
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
}

}  // namespace cq::test
