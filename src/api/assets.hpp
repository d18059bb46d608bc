// The built-in front-end files, compiled into the executable from the list in
// web/resources.list (see cmake/web_assets.cmake) and served from memory.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "api/http_types.hpp"

namespace cq {

enum class AssetKind { page, image };

struct Asset {
    std::string_view path;          // URL path, e.g. "/app.js"
    std::string_view content_type;  // e.g. "application/javascript; charset=utf-8"
    AssetKind kind;                 // page: no-cache; image: cached for a day
    std::string_view bytes;
};

std::span<const Asset> assets();
const Asset* find_asset(std::string_view path);

// Serves the asset registered for the request's path (404 when there is none).
Response handle_asset(const Request& req);

namespace generated {
// Defined in the generated web_assets_data.cpp.
extern const Asset kAssets[];
extern const std::size_t kAssetCount;
}  // namespace generated

}  // namespace cq
