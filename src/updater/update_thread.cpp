#include "updater/update_thread.hpp"

#include <chrono>
#include <thread>

#include "updater/update_check.hpp"

namespace cq {

namespace {

constexpr auto kFirstCheck = std::chrono::seconds(10);
constexpr auto kInterval = std::chrono::hours(4);

void check_quietly(UpdaterStatus& status) {
    try {
        run_check(status, CheckMode::automatic);  // the status endpoint shows the result
    } catch (...) {
        // A failed check must not end the thread (or the process); the next
        // one runs on schedule.
    }
}

}  // namespace

void start_update_thread(UpdaterStatus& status) {
    std::thread([&status] {
        std::this_thread::sleep_for(kFirstCheck);
        for (;;) {
            check_quietly(status);
            std::this_thread::sleep_for(kInterval);
        }
    }).detach();
}

}  // namespace cq
