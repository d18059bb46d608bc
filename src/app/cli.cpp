#include "app/cli.hpp"

namespace cq {

std::optional<int> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 65535) return std::nullopt;  // also stops overflow on long inputs
    }
    return static_cast<int>(value);
}

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    for (const auto& a : args) {
        if (a == "--server-only" || a == "--headless") cl.headless = true;
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--port") continue;
        if (i + 1 == args.size()) {
            cl.error = "--port needs a value: a port number from 0 to 65535";
        } else {
            cl.port = parse_port(args[i + 1]);
            if (!cl.port) cl.error = "--port " + args[i + 1] + " is not a port number: use 0 to 65535";
        }
        break;
    }
    return cl;
}

}  // namespace cq
