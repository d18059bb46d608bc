#include <gtest/gtest.h>

#include "app/cli.hpp"

using namespace cq;

TEST(CommandLine, FlagsAndPortPairs) {
    struct Case {
        std::vector<std::string> args;
        bool headless;
        std::optional<int> port;
    };
    const std::optional<int> none;
    const Case cases[] = {
        {{"copperquill"}, false, none},
        {{"copperquill", "--headless"}, true, none},
        {{"copperquill", "--server-only"}, true, none},
        {{"copperquill", "--Headless", "--headless=1", "-headless"}, false, none},
        {{"copperquill", "--port", "8080"}, false, 8080},
        {{"copperquill", "--port", "+8080"}, false, 8080},
        {{"copperquill", "--port", "08080"}, false, 8080},
        {{"copperquill", "--port", "0"}, false, 0},
        {{"copperquill", "--port", "65535"}, false, 65535},
        {{"copperquill", "--port", "000000000000000000080"}, false, 80},
        // Values that are not ports drop the option.
        {{"copperquill", "--port", "abc"}, false, none},
        {{"copperquill", "--port", "65536"}, false, none},
        {{"copperquill", "--port", "-1"}, false, none},
        {{"copperquill", "--port", ""}, false, none},
        {{"copperquill", "--port", "+"}, false, none},
        {{"copperquill", "--port", "++80"}, false, none},
        {{"copperquill", "--port", "80 "}, false, none},
        {{"copperquill", "--port", " 80"}, false, none},
        {{"copperquill", "--port", "8o8o"}, false, none},
        {{"copperquill", "--port", "99999999999999999999999"}, false, none},
        {{"copperquill", "--port"}, false, none},
        {{"copperquill", "--headless", "--port"}, true, none},
        {{"copperquill", "--PORT", "8080"}, false, none},
        // The first "--port" decides, whatever follows.
        {{"copperquill", "--port", "abc", "--port", "9000"}, false, none},
        {{"copperquill", "--port", "9000", "--port", "abc"}, false, 9000},
        {{"copperquill", "--port", "--port", "9000"}, false, none},
        // Options may come in any order, among other arguments.
        {{"copperquill", "--port", "8080", "--headless"}, true, 8080},
        {{"copperquill", "--server-only", "x", "--port", "7"}, true, 7},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.headless, c.headless);
        EXPECT_EQ(cl.port, c.port);
    }
}
