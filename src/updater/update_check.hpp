// The update check: reads the manifest from the update server once its
// signature holds for the updater's key (updater/manifest_signature.hpp),
// compares its version with the running one and, when it is newer, starts the
// download.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "updater/updater_status.hpp"

namespace cq {

// The numbers of a version text: trimmed, leading "v"s removed, split at ".",
// keeping each piece that is a decimal unsigned integer (an optional leading
// "+" allowed) and dropping every other piece (empty, non-numeric, too large).
std::vector<std::uint64_t> version_numbers(std::string_view version);

// True when `candidate`'s numbers are greater than `current`'s: the first
// differing number decides, and of two lists where one is a prefix of the
// other the longer is newer.
bool is_newer_version(std::string_view candidate, std::string_view current);

// Decodes a manifest body; throws JsonError with the decoder's message.
VersionManifest read_manifest(std::string_view body);

// The package of `manifest` for `platform` (platform::package_platform): the
// entry of `packages` that names it; a manifest without `packages` offers
// only the Windows installer (download_url, sha256) as "windows-x64".
std::optional<PlatformPackage> package_for(const VersionManifest& manifest, std::string_view platform);

enum class CheckMode {
    on_request,  // the check endpoint: downloads a newer version
    automatic,   // the background thread: downloads only while automatic updates are on
};

// Runs one check on the calling thread and returns the status as the check
// left it (a download it started reports later). A manifest that is not
// signed with status.update_key() is refused: state "error", the reason in
// `message`, nothing else changed. A newer version starts a download unless
// one of that version is already under way or already downloaded, present
// and matching its digest.
UpdaterInfo run_check(UpdaterStatus& status, CheckMode mode);

// The download endpoint: when an update is available and no download of it is
// under way, starts downloading latest_version from the update server. Returns
// the status as this call left it.
UpdaterInfo download_latest(UpdaterStatus& status);

}  // namespace cq
