// A request as the router hands it to a handler, for calling handlers
// without a socket.
#pragma once

#include <string>
#include <utility>

#include "api/http_types.hpp"

namespace cq::test {

// `target` is the path and query as sent; it is split at the first '?'.
inline Request make_request(std::string method, std::string target, std::string body = {}) {
    Request r;
    r.method = std::move(method);
    const std::size_t q = target.find('?');
    r.path = target.substr(0, q);
    r.query = q == std::string::npos ? "" : target.substr(q + 1);
    r.target = std::move(target);
    r.body = std::move(body);
    return r;
}

}  // namespace cq::test
