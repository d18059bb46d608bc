#include "updater/update_check.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "platform/http_client.hpp"
#include "platform/platform_name.hpp"
#include "platform/utf8.hpp"
#include "store/clock.hpp"
#include "store/json_read.hpp"
#include "updater/download.hpp"
#include "updater/file_digest.hpp"
#include "updater/manifest_signature.hpp"
#include "updater/update_server.hpp"

namespace cq {

namespace {

constexpr long kCheckTimeoutMs = 5'000;
constexpr const char* kOffline = "Working offline. Could not reach update server.";

std::string_view trim(std::string_view s) {
    constexpr std::string_view space = " \t\n\v\f\r";
    const auto first = s.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

std::optional<std::uint64_t> piece_number(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

// True when the package at downloaded_path is `version` and still matches
// `sha256`, so it need not be fetched again. Hashes with no lock held.
bool already_downloaded(const UpdaterStatus& status, const std::string& version, const std::string& sha256) {
    std::optional<std::string> path;
    bool same = false;
    status.read([&](const UpdaterState& s) {
        path = s.info.downloaded_path;
        same = s.ready_version == version && digests_match(s.ready_digest, sha256);
    });
    if (!same || !path) return false;
    const auto actual = sha256_file(*path);
    return actual && digests_match(*actual, sha256);
}

void settle(UpdaterStatus& status, const std::string& message) {
    status.write([&](UpdaterState& s) {
        s.info.state = "idle";
        s.info.message = message;
    });
}

// A manifest that is not the release key's: an error, and what an earlier
// signed manifest announced (and any download of it) stands.
void refuse(UpdaterStatus& status, const std::string& message) {
    status.write([&](UpdaterState& s) {
        s.info.state = "error";
        s.info.message = message;
    });
}

}  // namespace

std::vector<std::uint64_t> version_numbers(std::string_view version) {
    version = trim(version);
    while (!version.empty() && version.front() == 'v') version.remove_prefix(1);
    std::vector<std::uint64_t> numbers;
    while (true) {
        const auto dot = version.find('.');
        if (auto n = piece_number(version.substr(0, dot))) numbers.push_back(*n);
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return numbers;
}

bool is_newer_version(std::string_view candidate, std::string_view current) {
    return version_numbers(candidate) > version_numbers(current);
}

std::optional<PlatformPackage> package_for(const VersionManifest& manifest, std::string_view platform) {
    if (manifest.packages.empty()) {
        if (platform != "windows-x64") return std::nullopt;
        return PlatformPackage{std::string(platform), manifest.download_url, manifest.sha256};
    }
    for (const PlatformPackage& p : manifest.packages)
        if (p.platform == platform) return p;
    return std::nullopt;
}

VersionManifest read_manifest(std::string_view body) {
    if (!valid_utf8(body)) throw JsonError("stream did not contain valid UTF-8");
    return read_json<VersionManifest>(body);
}

UpdaterInfo run_check(UpdaterStatus& status, CheckMode mode) {
    const std::string started = rfc3339_utc_now();
    status.write([&](UpdaterState& s) {
        s.info.state = "checking";
        s.info.message = "Checking for new versions...";
        s.info.last_checked_at = started;
    });

    const std::string url = manifest_url();
    const net::HttpResult answer = net::get(url, {}, kCheckTimeoutMs);
    if (!answer.transport_ok || answer.status >= 400) {
        settle(status, kOffline);
        return status.info();
    }
    // Nothing of the manifest is read before its signature holds.
    const net::HttpResult signature = net::get(signature_url(url), {}, kCheckTimeoutMs);
    if (!signature.transport_ok || signature.status >= 500) {
        settle(status, kOffline);
        return status.info();
    }
    const std::optional<std::string> signature_file =
        signature.status >= 400 ? std::nullopt : std::optional<std::string>(signature.body);
    const ManifestTrust trust = check_manifest_signature(status.update_key(), answer.body, signature_file);
    if (trust != ManifestTrust::signed_by_key) {
        refuse(status, refused_manifest_message(trust));
        return status.info();
    }
    VersionManifest manifest;
    try {
        manifest = read_manifest(answer.body);
    } catch (const JsonError& e) {
        settle(status, std::string("Failed to parse version manifest: ") + e.what());
        return status.info();
    }

    const bool newer = is_newer_version(manifest.version, kAppVersion);
    // A newer version without a package for this system is announced, but
    // there is nothing to download (never another system's installer).
    const std::optional<PlatformPackage> package = package_for(manifest, platform::package_platform);
    const bool installable = newer && package;
    const bool on_disk = installable && already_downloaded(status, manifest.version, package->sha256);
    std::uint64_t id = 0;
    UpdaterInfo after = unavailable_updater_info();
    status.write([&](UpdaterState& s) {
        s.info.latest_version = manifest.version;
        s.info.update_available = installable;
        s.info.release_notes = manifest.release_notes;
        s.digest = package ? package->sha256 : std::string();
        // A manifest listing packages names each one's address; the older
        // kind is served under the installer's name by version.
        s.package_url = package && !manifest.packages.empty() ? package->download_url : std::string();
        s.info.state = "idle";
        s.info.message = installable ? "New version v" + manifest.version + " is available!"
                         : newer     ? "Copperquill v" + manifest.version +
                                       " is out, but there is no update package for this system (" +
                                       std::string(platform::package_platform) + ") yet."
                                 : std::string("Copperquill v") + kAppVersion + " is the latest version.";
        if (installable) {
            if (s.downloading_version == manifest.version) {
                s.info.state = "downloading";
                s.info.message = downloading_message(manifest.version);
            } else if (on_disk && s.ready_version == manifest.version) {
                s.info.state = "ready";
                s.info.message = ready_message(manifest.version);
            } else if (mode == CheckMode::on_request || s.info.auto_update_enabled) {
                id = claim_download(s, manifest.version, manifest.sha256);
            }
        }
        after = s.info;  // the check's own outcome, before the download reports
    });
    if (id != 0) {
        start_download_thread(status,
                              {manifest.version, package->download_url, package->sha256, manifest.release_notes}, id);
    }
    return after;
}

UpdaterInfo download_latest(UpdaterStatus& status) {
    DownloadJob job;
    std::uint64_t id = 0;
    UpdaterInfo after = unavailable_updater_info();
    status.write([&](UpdaterState& s) {
        const std::string version = s.info.latest_version;
        bool downloading = s.info.update_available && s.downloading_version == version;
        if (s.info.update_available && !downloading) {
            id = claim_download(s, version, s.digest);
            job = {version, s.package_url.empty() ? installer_url(version) : s.package_url, s.digest,
                   s.info.release_notes};
            downloading = id != 0;
        }
        if (downloading) {
            s.info.state = "downloading";
            s.info.message = "Downloading update in the background...";
        }
        after = s.info;  // read before the download thread reports
    });
    if (id != 0) start_download_thread(status, std::move(job), id);
    return after;
}

}  // namespace cq
