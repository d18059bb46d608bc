// The command line: "--headless" / "--server-only" and "--port <value>".
// Arguments are compared whole and case-sensitively; anything else is ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cq {

struct CommandLine {
    bool headless = false;
    std::optional<int> port;  // a custom port; nullopt means the default search
    std::string error;        // why the command line cannot be used; empty when it can
};

// `args` includes the program's own name as the first element.
// "--port" takes the argument after the first "--port"; a value that is not a
// port, or a "--port" without a value, sets `error` (the program then ends
// with it and exit code 2 rather than quietly searching the default ports).
CommandLine parse_command_line(const std::vector<std::string>& args);

// An optional single leading '+', then one or more decimal digits and nothing
// else, with a value of 0..65535; leading zeros are allowed.
std::optional<int> parse_port(std::string_view text);

}  // namespace cq
