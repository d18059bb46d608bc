// Runs a shell command line and answers what it wrote to standard output.
#pragma once

#include <cstdio>
#include <string>

namespace cq::test {

inline std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

}  // namespace cq::test
