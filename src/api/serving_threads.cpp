#include "api/serving_threads.hpp"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/crash_log.hpp"
#include "platform/failure.hpp"

namespace cq {

ServingThreads::ServingThreads(ThreadLimits limits, std::function<void()> after_heavy)
    : limits_(limits), after_heavy_(std::move(after_heavy)) {}

ServingThreads::~ServingThreads() { wait_idle(); }

int ServingThreads::heavy_threads() const {
    return std::max(1, std::max(limits_.max_threads, 1) - std::max(limits_.reserved_for_light, 0));
}

bool ServingThreads::may_start(bool heavy) const {
    if (live_ >= std::max(limits_.max_threads, 1)) return false;
    return !heavy || heavy_live_ < heavy_threads();
}

void ServingThreads::enqueue(bool heavy, Task task) {
    std::unique_lock lock(mutex_);
    if (!may_start(heavy)) {
        std::deque<Task>& line = heavy ? heavy_waiting_ : light_waiting_;
        if (static_cast<int>(line.size()) >= limits_.max_waiting) {
            lock.unlock();
            return task(true);
        }
        line.push_back(std::move(task));
        return;
    }
    ++live_;
    if (heavy) ++heavy_live_;
    lock.unlock();
    start(heavy, std::move(task));
}

void ServingThreads::start(bool heavy, Task task) {
    // Kept here as well, so a thread that cannot be started leaves it for the refusal.
    auto held = std::make_shared<Task>(std::move(task));
    try {
        std::thread([this, heavy, held] { serve(heavy, std::move(*held)); }).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard lock(mutex_);
            if (heavy) --heavy_live_;
            if (--live_ == 0) idle_.notify_all();
        }
        (*held)(true);
    }
}

// Serves a task, then any waiting ones this thread may take, light first.
void ServingThreads::serve(bool heavy, Task task) {
    for (;;) {
        try {
            task(false);
        } catch (...) {
            write_crash_log("Connection failed: " + failure_report(std::current_exception()));
        }
        task = nullptr;  // what it held goes before the memory is given back
        if (heavy) {
            bool last;
            {
                std::lock_guard lock(mutex_);
                last = --heavy_live_ == 0;
            }
            if (last && after_heavy_) after_heavy_();
        }
        std::lock_guard lock(mutex_);
        if (!light_waiting_.empty()) {
            task = std::move(light_waiting_.front());
            light_waiting_.pop_front();
            heavy = false;
        } else if (!heavy_waiting_.empty() && heavy_live_ < heavy_threads()) {
            task = std::move(heavy_waiting_.front());
            heavy_waiting_.pop_front();
            heavy = true;
            ++heavy_live_;
        } else {
            if (--live_ == 0) idle_.notify_all();
            return;
        }
    }
}

void ServingThreads::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return live_ == 0 && light_waiting_.empty() && heavy_waiting_.empty(); });
}

}  // namespace cq
