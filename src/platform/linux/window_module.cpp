// The window module's one exported entry point.
#include "platform/linux/window_module.hpp"

#include "platform/linux/gtk_message_box.hpp"

namespace {

const cq::window_module::Entry entry{
    .app_version = cq::kAppVersion,
    .message_box = &cq::gtk_box::message_box,
    .run = [](const std::string& url, const std::filesystem::path& log_dir,
              const cq::window::Reports& reports) { cq::window::run(url, log_dir, reports); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const cq::window_module::Entry* copperquill_window_module() {
    return &entry;
}
