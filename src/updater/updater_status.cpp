#include "updater/updater_status.hpp"

#include <cstdio>
#include <cstdlib>

namespace cq {

UpdaterInfo initial_updater_info() { return record_defaults<UpdaterInfo>(); }

UpdaterInfo unavailable_updater_info() {
    UpdaterInfo info = initial_updater_info();
    info.message = "Status unavailable";
    return info;
}

void exit_process(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

UpdaterInfo UpdaterStatus::info() const {
    std::lock_guard lock(mutex_);
    return poisoned_ ? unavailable_updater_info() : state_.info;
}

bool UpdaterStatus::poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
}

void UpdaterStatus::mark_poisoned() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
}

void UpdaterStatus::download_thread_started() {
    std::lock_guard lock(mutex_);
    ++downloads_running_;
}

void UpdaterStatus::download_thread_ended() {
    // Notified under the lock: a waiter may destroy the status once it wakes.
    std::lock_guard lock(mutex_);
    --downloads_running_;
    downloads_done_.notify_all();
}

bool UpdaterStatus::wait_for_downloads(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return downloads_done_.wait_for(lock, timeout, [&] { return downloads_running_ == 0; });
}

}  // namespace cq
