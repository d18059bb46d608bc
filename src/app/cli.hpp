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
};

// `args` includes the program's own name as the first element.
// "--port" is read from the first consecutive pair whose first member is
// "--port"; a value that is not a port drops the option (no later "--port" is
// looked at), and a trailing "--port" has no pair and is not seen.
CommandLine parse_command_line(const std::vector<std::string>& args);

// An optional single leading '+', then one or more decimal digits and nothing
// else, with a value of 0..65535; leading zeros are allowed.
std::optional<int> parse_port(std::string_view text);

}  // namespace cq
