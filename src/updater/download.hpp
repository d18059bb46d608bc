// The download of one installer package: fetched into a temporary file in the
// download folder, checked against its SHA-256 digest, and only then renamed
// to its final name and reported "ready".
#pragma once

#include <cstdint>
#include <string>

#include "updater/updater_status.hpp"

namespace cq {

struct DownloadJob {
    std::string version, url, sha256, release_notes;
};

// Claims the download slot for `version` under the status mutex (call inside
// UpdaterStatus::write). Returns the new download's id, or 0 when no download
// may start: a package without a digest is refused here with `state` "error".
std::uint64_t claim_download(UpdaterState& s, const std::string& version, const std::string& sha256);

// Starts the download thread for a claimed job and returns at once.
void start_download_thread(UpdaterStatus& status, DownloadJob job, std::uint64_t id);

// The download itself, on the calling thread (the thread's body).
void run_download(UpdaterStatus& status, const DownloadJob& job, std::uint64_t id);

// Messages shared with the check.
std::string downloading_message(const std::string& version);
std::string ready_message(const std::string& version);

}  // namespace cq
