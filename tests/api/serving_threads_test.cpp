// The serving threads' shares: heavy requests never take the threads kept for
// light ones, each weight waits in a line of its own, a free thread takes the
// light line first, and the memory hook runs when the last heavy request is
// done. Every task blocks until the test lets it go, so each check follows
// from what is blocked, not from timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/serving_threads.hpp"

namespace cq {
namespace {

using namespace std::chrono_literals;

// Tasks that note when they start (or are refused) and block until released.
class Board {
public:
    ServingThreads::Task task(const std::string& name) {
        return [this, name](bool refused) {
            std::unique_lock lock(mutex_);
            (refused ? refused_ : started_).push_back(name);
            changed_.notify_all();
            if (refused) return;
            // Bounded, so a fault the test finds fails it instead of hanging it.
            changed_.wait_for(lock, 30s, [&] { return released_.count(name) > 0; });
        };
    }
    void release(const std::string& name) {
        std::lock_guard lock(mutex_);
        released_.insert(name);
        changed_.notify_all();
    }
    // Waits (up to 10 s: far past any scheduling delay) until `name` has started.
    bool wait_started(const std::string& name) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return has(started_, name); });
    }
    std::vector<std::string> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> refused() {
        std::lock_guard lock(mutex_);
        return refused_;
    }

private:
    static bool has(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_, refused_;
    std::set<std::string> released_;
};

using Names = std::vector<std::string>;

Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ServingThreads, HeavyRequestsLeaveTheReservedThreadsToLightOnes) {
    Board board;
    ServingThreads threads({.max_threads = 4, .max_waiting = 8, .reserved_for_light = 2});
    EXPECT_EQ(threads.heavy_threads(), 2);
    for (const char* h : {"H1", "H2", "H3", "H4", "H5"}) threads.enqueue(true, board.task(h));
    ASSERT_TRUE(board.wait_started("H1") && board.wait_started("H2"));
    // Two heavy ones hold their share; the others wait, while two light ones
    // still find a thread at once.
    threads.enqueue(false, board.task("L1"));
    threads.enqueue(false, board.task("L2"));
    ASSERT_TRUE(board.wait_started("L1") && board.wait_started("L2"));
    EXPECT_EQ(sorted(board.started()), (Names{"H1", "H2", "L1", "L2"}));

    // Every thread busy: a third light one waits, and goes first when a light
    // thread comes free, ahead of the heavy ones waiting longer.
    threads.enqueue(false, board.task("L3"));
    board.release("L1");
    ASSERT_TRUE(board.wait_started("L3"));
    EXPECT_EQ(sorted(board.started()), (Names{"H1", "H2", "L1", "L2", "L3"}));

    // A heavy thread coming free takes the next heavy one.
    board.release("H1");
    ASSERT_TRUE(board.wait_started("H3"));
    EXPECT_EQ(board.started().size(), 6u);

    for (const char* n : {"H2", "H3", "H4", "H5", "L2", "L3"}) board.release(n);
    threads.wait_idle();
    EXPECT_EQ(board.started().size(), 8u);
    EXPECT_TRUE(board.refused().empty());
}

TEST(ServingThreads, EachWeightWaitsInItsOwnLineAndIsRefusedBeyondIt) {
    Board board;
    ServingThreads threads({.max_threads = 2, .max_waiting = 1, .reserved_for_light = 1});
    threads.enqueue(true, board.task("H1"));
    ASSERT_TRUE(board.wait_started("H1"));
    threads.enqueue(true, board.task("H2"));  // waits: the heavy share is one thread
    threads.enqueue(true, board.task("H3"));  // refused: its line holds one
    EXPECT_EQ(board.refused(), (Names{"H3"}));
    // The heavy line being full takes nothing from light requests.
    threads.enqueue(false, board.task("L1"));
    ASSERT_TRUE(board.wait_started("L1"));
    threads.enqueue(false, board.task("L2"));  // waits: both threads busy
    threads.enqueue(false, board.task("L3"));  // refused
    EXPECT_EQ(board.refused(), (Names{"H3", "L3"}));

    // H1's thread takes the light line first; H2 follows when a thread is free.
    board.release("H1");
    ASSERT_TRUE(board.wait_started("L2"));
    EXPECT_EQ(sorted(board.started()), (Names{"H1", "L1", "L2"}));
    board.release("L1");
    ASSERT_TRUE(board.wait_started("H2"));
    for (const char* n : {"H2", "L2"}) board.release(n);
    threads.wait_idle();
    EXPECT_EQ(board.started().size(), 4u);
}

TEST(ServingThreads, TheMemoryHookRunsWhenTheLastHeavyRequestIsDone) {
    Board board;
    std::atomic<int> hooks{0};
    ServingThreads threads({.max_threads = 4, .max_waiting = 8, .reserved_for_light = 1}, [&] { ++hooks; });
    // Two heavy requests at once: the hook runs once, after both.
    threads.enqueue(true, board.task("H1"));
    threads.enqueue(true, board.task("H2"));
    ASSERT_TRUE(board.wait_started("H1") && board.wait_started("H2"));
    board.release("H1");
    board.release("H2");
    threads.wait_idle();
    EXPECT_EQ(hooks, 1);
    // Light requests never run it.
    threads.enqueue(false, board.task("L1"));
    board.release("L1");
    threads.wait_idle();
    EXPECT_EQ(hooks, 1);
    threads.enqueue(true, board.task("H3"));
    board.release("H3");
    threads.wait_idle();
    EXPECT_EQ(hooks, 2);
}

TEST(ServingThreads, TheHeavyShareIsAtLeastOneThread) {
    struct Case {
        int max_threads, reserved, heavy;
    };
    const Case cases[] = {{64, 16, 48}, {2, 1, 1}, {2, 2, 1}, {1, 4, 1}, {8, 0, 8}};
    for (const Case& c : cases) {
        ServingThreads threads({.max_threads = c.max_threads, .max_waiting = 1, .reserved_for_light = c.reserved});
        EXPECT_EQ(threads.heavy_threads(), c.heavy) << c.max_threads << " " << c.reserved;
    }
}

}  // namespace
}  // namespace cq
