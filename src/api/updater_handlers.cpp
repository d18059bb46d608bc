#include "api/updater_handlers.hpp"

#include "platform/utf8.hpp"
#include "updater/install.hpp"
#include "updater/update_check.hpp"

namespace cq {

namespace {

Response status_answer(const UpdaterInfo& info) {
    try {
        return Response::json(to_json(info));
    } catch (const JsonError& e) {
        throw Failure(FailureKind::failed, e.what());
    }
}

}  // namespace

Response handle_updater_status(UpdaterStatus& status, const Request&) { return status_answer(status.info()); }

Response handle_updater_check(UpdaterStatus& status, const Request&) {
    return status_answer(run_check(status, CheckMode::on_request));
}

Response handle_updater_download(UpdaterStatus& status, const Request&) {
    return status_answer(download_latest(status));
}

Response handle_updater_install(UpdaterStatus& status, const Request&) {
    start_install(status);
    return Response::json(R"({"success":true,"message":"Installing update silently and relaunching..."})");
}

Response handle_updater_toggle(UpdaterStatus& status, const Request& req) {
    if (!valid_utf8(req.body)) throw Failure(FailureKind::refused, "stream did not contain valid UTF-8");
    ToggleReq toggle;
    try {
        toggle = read_json<ToggleReq>(req.body);
    } catch (const JsonError&) {
        throw Failure(FailureKind::refused, "Invalid payload");
    }
    status.write([&](UpdaterState& s) { s.info.auto_update_enabled = toggle.enabled; });
    return Response::success();
}

}  // namespace cq
