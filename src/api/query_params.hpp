// Reading a request's query string: "a=1&b=x%20y".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cq {

// The decoded value of the first `key=` part ("+" is a space, "%XX" a byte;
// a malformed escape is kept as written), or nullopt when the key is absent.
std::optional<std::string> query_param(std::string_view query, std::string_view key);

}  // namespace cq
