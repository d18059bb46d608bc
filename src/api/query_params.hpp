// Named parameters of a request's query string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq {

// The value of the first `name`=value part of `query` (split at '&'), decoded:
// '+' is a space and %XX the byte XX. A part without '=' has the empty value.
// Nullopt when the query has no such part. A value with a '%' not followed by
// two hex digits, or that decodes to bytes that are not UTF-8, is refused
// with 400 naming the parameter.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// The whole number from 0 to `max`, written in decimal digits only, of the
// parameter `name`; `fallback` when the query has none. Anything else is
// refused with 400 naming the parameter.
std::size_t whole_number_param(std::string_view query, std::string_view name, std::size_t fallback, std::size_t max);

// The comma-separated values of the parameter `name` (`ids=a,b,c`), empty
// parts left out; empty when the query has none.
std::vector<std::string> list_param(std::string_view query, std::string_view name);

// Decodes one query-string component as query_param does, leaving a '%' not
// followed by two hex digits as it is.
std::string decode_query_component(std::string_view text);

// A request path with each %XX turned into the byte XX ('+' stays '+'; a '%'
// not followed by two hex digits stays as it is).
std::string decode_path(std::string_view path);

}  // namespace cq
