#include "app/single_instance.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/cli.hpp"
#include "platform/platform.hpp"

namespace cq {

namespace {

std::optional<int> read_port(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return parse_port(text);
}

}  // namespace

InstanceCheck claim_single_instance(const std::filesystem::path& data_dir, int port) {
    const auto file = data_dir / kLockFileName;
    switch (platform::lock_instance_file(file, std::to_string(port) + "\n")) {
        case platform::LockOutcome::taken:
            return {};
        case platform::LockOutcome::unavailable:
            // No lock file can be made (e.g. the folder is not writable):
            // start unguarded rather than not at all.
            return {};
        case platform::LockOutcome::held_elsewhere:
            break;
    }
    // The first copy writes its port right after taking the lock; allow it a
    // moment when both start together.
    InstanceCheck check{false, std::nullopt};
    for (int attempt = 0; attempt < 40 && !check.running_port; ++attempt) {
        check.running_port = read_port(file);
        if (!check.running_port) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check;
}

std::string already_running_text(std::optional<int> port) {
    std::string text = "Copperquill is already running";
    if (port) text += " at http://127.0.0.1:" + std::to_string(*port);
    return text;
}

}  // namespace cq
