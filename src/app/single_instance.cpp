#include "app/single_instance.hpp"

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "api/page_access.hpp"
#include "app/cli.hpp"
#include "platform/platform.hpp"

namespace cq {

namespace {

// The note's port (its first line) and token (its second, when there is one).
struct Note {
    std::optional<int> port;
    std::string token;
};

Note read_note(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    auto line = [&](std::size_t from, std::size_t& next) {
        std::size_t end = text.find('\n', from);
        next = end == std::string::npos ? text.size() : end + 1;
        std::string l = text.substr(from, (end == std::string::npos ? text.size() : end) - from);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        return l;
    };
    std::size_t next = 0;
    Note note;
    note.port = parse_port(line(0, next));
    if (note.port && next < text.size()) {
        std::size_t after = 0;
        note.token = line(next, after);
    }
    return note;
}

std::string folder_text(const std::filesystem::path& dir) { return platform::path_to_utf8(dir); }

}  // namespace

InstanceCheck claim_single_instance(const std::filesystem::path& data_dir, int port, const LockTaker& take,
                                    std::string_view token) {
    std::string note = std::to_string(port) + "\n";
    if (!token.empty()) note += std::string(token) + "\n";
    platform::FolderLockClaim claim = take(data_dir, note);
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
    InstanceCheck check{false, std::nullopt, {}, nullptr, {}};
    for (int attempt = 0; attempt < 80 && !check.running_port; ++attempt) {
        Note note = read_note(file);
        check.running_port = note.port;
        check.running_token = std::move(note.token);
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

std::string running_copy_address(int port, std::string_view token) {
    if (token.empty()) return "http://127.0.0.1:" + std::to_string(port);
    return page_address(port, token);
}

std::string already_running_text(std::optional<int> port, std::string_view token) {
    std::string text = "Copperquill is already running";
    if (port) text += " at " + running_copy_address(*port, token);
    return text;
}

}  // namespace cq
