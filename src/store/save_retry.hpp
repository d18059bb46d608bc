// The background retry of a failed save: while the store is not saved, it
// saves again after a wait that starts short and doubles after each failure up
// to a ceiling; once the store is saved it only looks at the flag. At every
// look it also asks the store's write guard (see Store::set_write_guard). The thread
// belongs to this object and is stopped and joined by stop() or the destructor.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/store.hpp"

namespace cq {

struct RetryTiming {
    std::chrono::milliseconds first{2000};  // the wait after a failure, and the idle look
    std::chrono::milliseconds max{60000};   // the longest wait between two attempts
};

class SaveRetry {
public:
    explicit SaveRetry(const Store& store, RetryTiming timing = {});
    ~SaveRetry();
    SaveRetry(const SaveRetry&) = delete;
    SaveRetry& operator=(const SaveRetry&) = delete;

    // Ends the thread; waits for an attempt under way. Idempotent.
    void stop();

    // The wait after `failures` failed attempts in a row.
    static std::chrono::milliseconds delay_after(int failures, const RetryTiming& timing);

private:
    void loop();

    const Store& store_;
    RetryTiming timing_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace cq
