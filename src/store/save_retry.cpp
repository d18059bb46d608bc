#include "store/save_retry.hpp"

#include <algorithm>

namespace cq {

SaveRetry::SaveRetry(const Store& store, RetryTiming timing) : store_(store), timing_(timing) {
    thread_ = std::thread([this] { loop(); });
}

SaveRetry::~SaveRetry() { stop(); }

void SaveRetry::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::chrono::milliseconds SaveRetry::delay_after(int failures, const RetryTiming& timing) {
    std::chrono::milliseconds delay = timing.first;
    for (int i = 0; i < failures && delay < timing.max; ++i) delay *= 2;
    return std::min(delay, timing.max);
}

void SaveRetry::loop() {
    int failures = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        // Every look (the shortest wait) also asks whether this process may
        // still write the store's files; the attempts keep their own pace.
        const auto due = std::chrono::steady_clock::now() + delay_after(failures, timing_);
        for (;;) {
            const auto left = due - std::chrono::steady_clock::now();
            const auto step = std::min<std::chrono::steady_clock::duration>(timing_.first, left);
            if (step > std::chrono::steady_clock::duration::zero() &&
                wake_.wait_for(lock, step, [&] { return stopping_; }))
                return;
            if (stopping_) return;
            lock.unlock();
            store_.check_write_guard();
            lock.lock();
            if (std::chrono::steady_clock::now() >= due) break;
        }
        if (store_.saved()) {
            failures = 0;
            continue;
        }
        lock.unlock();
        const bool ok = !store_.retry_save().has_value();
        lock.lock();
        failures = ok ? 0 : failures + 1;
    }
}

}  // namespace cq
