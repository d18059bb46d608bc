// The built-in front-end files, compiled into the executable from the list in
// web/resources.list (see cmake/web_assets.cmake) and served from memory.
#pragma once

#include <span>
#include <string_view>

#include "api/asset_data.hpp"
#include "api/http_types.hpp"

namespace cq {

std::span<const Asset> assets();
const Asset* find_asset(std::string_view path);

// Serves the asset registered for the request's path (404 when there is none).
Response handle_asset(const Request& req);

}  // namespace cq
