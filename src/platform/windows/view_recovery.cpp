#include "platform/windows/view_recovery.hpp"

namespace cq::platform::win {

Recovery after_process_failure(wv2::ProcessFailedKind kind, std::uint64_t now, RecoveryState& state) {
    Recovery wanted = Recovery::none;
    if (kind == wv2::browser_process_exited) wanted = Recovery::recreate_view;
    if (kind == wv2::render_process_exited) wanted = Recovery::reload_page;
    if (wanted == Recovery::none) return wanted;  // unresponsive: the runtime asks the user itself
    if (state.recovered_at != 0 && now - state.recovered_at < kRecoveryGraceMs) return Recovery::give_up;
    state.recovered_at = now;
    return wanted;
}

Recovery after_environment_failure(RecoveryState& state) {
    if (state.environment_retried) return Recovery::give_up;
    state.environment_retried = true;
    return Recovery::recreate_view;
}

}  // namespace cq::platform::win
