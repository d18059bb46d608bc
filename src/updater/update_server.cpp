#include "updater/update_server.hpp"

#include <cstdio>

#include "platform/platform.hpp"
#include "platform/platform_name.hpp"
#include "platform/private_folder.hpp"

#ifndef COPPERQUILL_UPDATE_URL
#define COPPERQUILL_UPDATE_URL "https://updates.copperquill.invalid"
#endif

namespace cq {

namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_file_name_char(char c) { return is_alnum(c) || c == '.' || c == '-' || c == '_' || c == '+'; }

// This system's package file name around an already safe version text.
std::string package_name(const std::string& version) {
    if constexpr (platform::package_format == platform::PackageFormat::msi)
        return "Copperquill-Setup-" + version + ".msi";
    else return "copperquill_" + version + "_" + std::string(platform::deb_architecture) + ".deb";
}

}  // namespace

std::string update_base_url() {
    std::string base = COPPERQUILL_UPDATE_URL;
    if (auto over = platform::env("COPPERQUILL_UPDATE_URL"); over && !over->empty()) base = *over;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string manifest_url() { return update_base_url() + "/downloads/version.json"; }

std::string installer_url(std::string_view version) {
    std::string encoded;
    for (char c : version) {
        if (is_file_name_char(c) || c == '~') {
            encoded += c;
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            encoded += buf;
        }
    }
    return update_base_url() + "/downloads/" + package_name(encoded);
}

std::string installer_file_name(std::string_view version) {
    std::string safe;
    for (char c : version) safe += is_file_name_char(c) ? c : '_';
    return package_name(safe);
}

std::filesystem::path download_dir() {
    if (auto local = platform::env("LOCALAPPDATA")) return platform::path_from_utf8(*local) / "Copperquill" / "updates";
    if (auto cache = platform::user_cache_dir(); !cache.empty()) return cache / "Copperquill" / "updates";
    return platform::temp_dir() / "Copperquill_updates";
}

}  // namespace cq
