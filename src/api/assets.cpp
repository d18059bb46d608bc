#include "api/assets.hpp"

#include <string>

namespace cq {

std::span<const Asset> assets() { return {generated::kAssets, generated::kAssetCount}; }

const Asset* find_asset(std::string_view path) {
    for (const auto& a : assets()) {
        if (a.path == path) return &a;
    }
    return nullptr;
}

Response handle_asset(const Request& req) {
    const Asset* a = find_asset(req.path);
    if (a == nullptr) throw Failure(FailureKind::not_found, "Not Found");
    std::string body(a->bytes);
    return a->kind == AssetKind::image ? Response::image_asset(a->content_type, std::move(body))
                                       : Response::page_asset(a->content_type, std::move(body));
}

}  // namespace cq
