// The updater's shared status, behind its own mutex, and the update manifest.
//
// Everything here lives in memory only: every start begins from the initial
// status. The mutex is held for short reads and assignments only, never during
// network or file work. A change that throws half-way marks the status broken
// ("poisoned"): from then on reads answer the "Status unavailable" status and
// changes are skipped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app_version.hpp"
#include "platform/signature.hpp"
#include "store/records.hpp"

namespace cq {

// The status as the API shows it, keys in answer order.
struct UpdaterInfo {
    std::string current_version, latest_version;
    bool update_available;
    std::string state;  // "idle", "checking", "downloading", "ready", "error"
    OptString downloaded_path;
    std::string release_notes;
    bool auto_update_enabled;
    OptString last_checked_at;
    std::string message;

    static const auto& fields() {
        using R = UpdaterInfo;
        static const auto f = std::make_tuple(
            opt("current_version", &R::current_version, kAppVersion),
            opt("latest_version", &R::latest_version, kAppVersion),
            opt("update_available", &R::update_available, false), opt("state", &R::state, "idle"),
            opt("downloaded_path", &R::downloaded_path), opt("release_notes", &R::release_notes),
            opt("auto_update_enabled", &R::auto_update_enabled, true), opt("last_checked_at", &R::last_checked_at),
            opt("message", &R::message, std::string("Copperquill v") + kAppVersion + " is up to date."));
        return f;
    }
};

// The status of a fresh start.
UpdaterInfo initial_updater_info();
// What a read of a poisoned status answers.
UpdaterInfo unavailable_updater_info();

// One system's package of a version, as the manifest lists it.
struct PlatformPackage {
    std::string platform;  // "windows-x64", "linux-x64"
    std::string download_url, sha256;

    static const auto& fields() {
        using R = PlatformPackage;
        static const auto f = std::make_tuple(req("platform", &R::platform), req("download_url", &R::download_url),
                                              opt("sha256", &R::sha256));
        return f;
    }
};

// The manifest the update server publishes at "/downloads/version.json".
// download_url and sha256 are the Windows installer's; `packages` names the
// package of each system the version is built for.
struct VersionManifest {
    std::string version, release_date, download_url, sha256, release_notes;
    std::vector<PlatformPackage> packages;

    static const auto& fields() {
        using R = VersionManifest;
        static const auto f = std::make_tuple(req("version", &R::version), req("release_date", &R::release_date),
                                              req("download_url", &R::download_url), opt("sha256", &R::sha256),
                                              opt("release_notes", &R::release_notes), opt("packages", &R::packages));
        return f;
    }
};

// The status with what it keeps to itself. Nothing outside `info` ever
// appears in an answer.
struct UpdaterState {
    UpdaterInfo info = initial_updater_info();
    // The sha256 and address of this system's package of info.latest_version,
    // as the manifest that announced it named them.
    std::string digest, package_url;
    // The version held at info.downloaded_path and the digest it was verified
    // against; install checks the file against this digest again.
    std::string ready_version, ready_digest;
    // The download under way, if any ("" and 0 when none), and how many
    // downloads this run has started (the source of download ids).
    std::string downloading_version;
    std::uint64_t download_id = 0;
    std::uint64_t downloads_started = 0;
};

// Ends the process with `code` at once, without running exit handlers.
[[noreturn]] void exit_process(int code);

class UpdaterStatus {
public:
    // `update_key`: the key every manifest must be signed with. The program
    // passes the one it was built with (release_update_key()); tests pass the
    // public half of a key pair they made.
    explicit UpdaterStatus(const platform::P256PublicKey& update_key) : update_key_(update_key) {}
    const platform::P256PublicKey& update_key() const { return update_key_; }

    // The status to show: a copy, or the "Status unavailable" one when poisoned.
    UpdaterInfo info() const;

    // Calls f(const UpdaterState&) under the mutex; false (f not called) when
    // the status is poisoned.
    template <class F>
    bool read(F&& f) const {
        std::lock_guard lock(mutex_);
        if (poisoned_) return false;
        f(static_cast<const UpdaterState&>(state_));
        return true;
    }

    // Calls f(UpdaterState&) under the mutex; skipped (false) when poisoned. A
    // throw from f poisons the status and is passed on.
    template <class F>
    bool write(F&& f) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return false;
        try {
            f(state_);
        } catch (...) {
            poisoned_ = true;
            throw;
        }
        return true;
    }

    bool poisoned() const;
    void mark_poisoned();  // for tests of the broken-status paths

    // Download threads register here so a caller can wait for them to end.
    void download_thread_started();
    void download_thread_ended();
    // Waits until no download thread runs; false on time-out.
    bool wait_for_downloads(std::chrono::milliseconds timeout) const;

    // What the exit thread calls after an install was started; tests replace it.
    std::function<void(int)> exit_action = exit_process;

private:
    const platform::P256PublicKey update_key_;
    mutable std::mutex mutex_;
    mutable std::condition_variable downloads_done_;
    bool poisoned_ = false;
    int downloads_running_ = 0;
    UpdaterState state_;
};

}  // namespace cq
