/*
 * Latches a refusal: the flag is set under the mutex after the reason is stored, and nothing here
 * resets either, so later verdicts return the same text without asking the guard.
 */
#include "store/write_gate.hpp"

namespace cq {

void WriteGate::set(Guard guard) {
    std::lock_guard lock(mutex_);
    guard_ = std::move(guard);
}

std::optional<std::string> WriteGate::verdict(Log log) {
    std::string first;
    {
        std::lock_guard lock(mutex_);
        if (closed_flag_) return closed_;
        if (!guard_) return std::nullopt;
        std::optional<std::string> refusal = guard_();
        if (!refusal) return std::nullopt;
        closed_ = refusal->empty() ? std::string("This copy of Copperquill may not write its data folder.") : *refusal;
        closed_flag_ = true;
        first = closed_;
    }
    // Called after the lock is released, so the log function may itself use this gate.
    if (log) log(first);
    return first;
}

std::string WriteGate::closed_reason() const {
    if (!closed_flag_) return {};
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace cq
