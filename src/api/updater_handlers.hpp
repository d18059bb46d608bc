// The updater's endpoints:
//   GET  /api/updater/status    the status
//   POST /api/updater/check     one check, then the status
//   POST /api/updater/download  download the available update, then the status
//   POST /api/updater/install   install the downloaded update and end the process
//   POST /api/updater/toggle    switch automatic updates ({"enabled": bool})
#pragma once

#include "api/http_types.hpp"
#include "updater/updater_status.hpp"

namespace cq {

// The toggle's body.
struct ToggleReq {
    bool enabled;

    static const auto& fields() {
        static const auto f = std::make_tuple(req("enabled", &ToggleReq::enabled));
        return f;
    }
};

Response handle_updater_status(UpdaterStatus& status, const Request& req);
Response handle_updater_check(UpdaterStatus& status, const Request& req);
Response handle_updater_download(UpdaterStatus& status, const Request& req);
Response handle_updater_install(UpdaterStatus& status, const Request& req);
Response handle_updater_toggle(UpdaterStatus& status, const Request& req);

}  // namespace cq
