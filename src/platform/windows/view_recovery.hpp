// What the window does when a process of its web view fails, and when the
// environment cannot be created: Microsoft's guidance is to bring the page
// back (its own process ended) or to make the web view again (the browser
// process ended, taking the view with it), and to give up only when that
// does not hold: a second failure soon after a recovery, or a second failed
// attempt at the environment.
#pragma once

#include <cstdint>

#include "platform/windows/webview2_interfaces.hpp"

namespace cq::platform::win {

enum class Recovery { none, reload_page, recreate_view, give_up };

// How long after a recovery another failure of the same kind means the web
// view cannot run here.
inline constexpr std::uint64_t kRecoveryGraceMs = 10000;

struct RecoveryState {
    std::uint64_t recovered_at = 0;  // GetTickCount64 of the last recovery; 0: never
    bool environment_retried = false;
};

// The answer to a failure of `kind` at `now`; a recovery is recorded in `state`.
Recovery after_process_failure(wv2::ProcessFailedKind kind, std::uint64_t now, RecoveryState& state);

// The answer to an environment that could not be created: one more try,
// then the missing-runtime path.
Recovery after_environment_failure(RecoveryState& state);

}  // namespace cq::platform::win
