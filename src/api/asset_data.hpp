// The table of built-in front-end files. Kept free of heavy includes: the
// generated web_assets_data.cpp, rebuilt whenever a front-end file changes,
// includes only this.
#pragma once

#include <cstddef>
#include <string_view>

namespace cq {

enum class AssetKind { page, image };

struct Asset {
    std::string_view path;          // URL path, e.g. "/js/main.js"
    std::string_view content_type;  // e.g. "application/javascript; charset=utf-8"
    AssetKind kind;                 // page: no-cache; image: cached for a day
    std::string_view bytes;
};

namespace generated {
// Defined in the generated web_assets_data.cpp.
extern const Asset kAssets[];
extern const std::size_t kAssetCount;
}  // namespace generated

}  // namespace cq
