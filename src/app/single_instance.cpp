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

std::string folder_text(const std::filesystem::path& dir) { return platform::path_to_utf8(dir); }

}  // namespace

InstanceCheck claim_single_instance(const std::filesystem::path& data_dir, int port, const LockTaker& take) {
    platform::FolderLockClaim claim = take(data_dir, std::to_string(port) + "\n");
    switch (claim.outcome) {
        case platform::LockOutcome::taken: {
            InstanceCheck check;
            check.lock = std::move(claim.lock);
            return check;
        }
        case platform::LockOutcome::unavailable: {
            // Run, but write nothing: another copy could be writing the same
            // files and nothing would tell either of them.
            InstanceCheck check;
            check.no_lock = claim.reason.empty() ? std::string("no lock is available there") : claim.reason;
            return check;
        }
        case platform::LockOutcome::held_elsewhere: break;
    }
    // The first copy writes its port right after taking the lock (allow it a
    // moment when both start together), and makes the file again within a
    // few seconds when it was deleted.
    const auto file = data_dir / platform::kLockFileName;
    InstanceCheck check{false, std::nullopt, nullptr, {}};
    for (int attempt = 0; attempt < 80 && !check.running_port; ++attempt) {
        check.running_port = read_port(file);
        if (!check.running_port) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return check;
}

WriteGate::Guard instance_write_guard(const InstanceCheck& check, const std::filesystem::path& data_dir, LoadLog log) {
    if (!check.lock) {
        const std::string text = "Copperquill could not lock its data folder " + folder_text(data_dir) + " (" +
                                 check.no_lock +
                                 "), so it cannot keep another copy from writing there at the same time. Your data "
                                 "is open read-only: changes are refused and nothing is saved. Keep the data folder "
                                 "on a disk that allows locks, then start Copperquill again.";
        return [text]() -> std::optional<std::string> { return text; };
    }
    return [lock = check.lock, dir = folder_text(data_dir), log]() -> std::optional<std::string> {
        const platform::LockCheck now = lock->check();
        switch (now.state) {
            case platform::LockState::held: return std::nullopt;
            case platform::LockState::renewed:
                if (log) log("Single-instance lock: " + now.reason + ".");
                return std::nullopt;
            case platform::LockState::lost: break;
        }
        return "Copperquill stopped saving: " + now.reason +
               " while it was running, so another copy may be using the data folder " + dir +
               " now. So as not to write over that copy's work, changes are refused and nothing more is saved. "
               "Close Copperquill and start it again.";
    };
}

std::string already_running_text(std::optional<int> port) {
    std::string text = "Copperquill is already running";
    if (port) text += " at http://127.0.0.1:" + std::to_string(*port);
    return text;
}

}  // namespace cq
