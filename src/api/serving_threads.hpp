// The threads that serve requests, and the share of them kept for light ones.
//
// At most `max_threads` requests are served at once, each on a thread of its
// own. Heavy requests (a whole list, a report, a backup: see Weight in
// routes.hpp) take at most `max_threads - reserved_for_light` of them (at
// least one), so the rest is always there for the page's own files and small
// reads, however many heavy requests arrive. A request that finds no thread
// it may take waits in the line of its weight, up to `max_waiting` each; a
// thread coming free takes the light line first. Beyond its line a request
// is refused at once.
//
// Large answers leave the allocator holding the memory they took: when the
// last heavy request being served is done, `after_heavy` runs (the server
// gives the free memory back to the system there).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace cq {

struct ThreadLimits {
    int max_threads = 64;
    int max_waiting = 64;  // per weight
    int reserved_for_light = 16;
};

class ServingThreads {
public:
    // One request's work. Called with false on a serving thread; with true,
    // on the caller's thread, when the request is refused (its line is full,
    // or no thread could be started): it then answers "busy" and closes.
    using Task = std::function<void(bool refused)>;

    explicit ServingThreads(ThreadLimits limits, std::function<void()> after_heavy = {});
    ~ServingThreads();
    ServingThreads(const ServingThreads&) = delete;
    ServingThreads& operator=(const ServingThreads&) = delete;

    void enqueue(bool heavy, Task task);

    // Waits until every task handed over is done with.
    void wait_idle();

    // How many heavy requests may be served at once.
    int heavy_threads() const;

private:
    bool may_start(bool heavy) const;  // under mutex_
    void start(bool heavy, Task task);
    void serve(bool heavy, Task task);

    const ThreadLimits limits_;
    const std::function<void()> after_heavy_;
    std::mutex mutex_;
    std::condition_variable idle_;
    int live_ = 0;        // threads serving
    int heavy_live_ = 0;  // of them, serving a heavy request
    std::deque<Task> light_waiting_, heavy_waiting_;
};

}  // namespace cq
