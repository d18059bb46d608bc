// Whether this process may write the store's files: the single-instance lock
// of the data folder says so (the store knows nothing of locks; start-up hands
// it the question as a function). Asked before every change, save and fold,
// and every few seconds by the background retry. Once the answer is no it
// stays no: another copy may have written the files since, and nothing of
// this one's may go over them. Without a guard, writing is always allowed.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace cq {

class WriteGate {
public:
    // nullopt while this process may write; else why not, in words for the user.
    using Guard = std::function<std::optional<std::string>()>;
    using Log = void (*)(const std::string& line);

    void set(Guard guard);

    // Asks the guard (not again once closed); nullopt while writing is
    // allowed, else the reason. The first refusal goes to `log`.
    std::optional<std::string> verdict(Log log);

    // The reason writing stopped; "" while it has not.
    std::string closed_reason() const;

private:
    mutable std::mutex mutex_;
    Guard guard_;
    std::string closed_;
    std::atomic<bool> closed_flag_{false};
};

}  // namespace cq
