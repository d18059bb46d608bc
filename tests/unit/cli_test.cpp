#include <gtest/gtest.h>

#include "app/cli.hpp"

using namespace cq;

TEST(CommandLine, FlagsAndPortPairs) {
    struct Case {
        std::vector<std::string> args;
        bool headless;
        std::optional<int> port;
        bool refused;  // the program ends with an error instead of searching the default ports
    };
    const std::optional<int> none;
    const Case cases[] = {
        {{"copperquill"}, false, none, false},
        {{"copperquill", "--headless"}, true, none, false},
        {{"copperquill", "--server-only"}, true, none, false},
        {{"copperquill", "--Headless", "--headless=1", "-headless"}, false, none, false},
        {{"copperquill", "--port", "8080"}, false, 8080, false},
        {{"copperquill", "--port", "+8080"}, false, 8080, false},
        {{"copperquill", "--port", "08080"}, false, 8080, false},
        {{"copperquill", "--port", "0"}, false, 0, false},
        {{"copperquill", "--port", "65535"}, false, 65535, false},
        {{"copperquill", "--port", "000000000000000000080"}, false, 80, false},
        // Values that are not ports, and a "--port" without a value, are refused.
        {{"copperquill", "--port", "abc"}, false, none, true},
        {{"copperquill", "--port", "65536"}, false, none, true},
        {{"copperquill", "--port", "70000"}, false, none, true},
        {{"copperquill", "--port", "-1"}, false, none, true},
        {{"copperquill", "--port", "-5"}, false, none, true},
        {{"copperquill", "--port", ""}, false, none, true},
        {{"copperquill", "--port", "+"}, false, none, true},
        {{"copperquill", "--port", "++80"}, false, none, true},
        {{"copperquill", "--port", "80 "}, false, none, true},
        {{"copperquill", "--port", " 80"}, false, none, true},
        {{"copperquill", "--port", "8o8o"}, false, none, true},
        {{"copperquill", "--port", "99999999999999999999999"}, false, none, true},
        {{"copperquill", "--port"}, false, none, true},
        {{"copperquill", "--headless", "--port"}, true, none, true},
        {{"copperquill", "--PORT", "8080"}, false, none, false},
        // The first "--port" decides, whatever follows.
        {{"copperquill", "--port", "abc", "--port", "9000"}, false, none, true},
        {{"copperquill", "--port", "9000", "--port", "abc"}, false, 9000, false},
        {{"copperquill", "--port", "--port", "9000"}, false, none, true},
        // Options may come in any order, among other arguments.
        {{"copperquill", "--port", "8080", "--headless"}, true, 8080, false},
        {{"copperquill", "--server-only", "x", "--port", "7"}, true, 7, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += "[" + a + "]";
        SCOPED_TRACE(label);
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.headless, c.headless);
        EXPECT_EQ(cl.port, c.port);
        EXPECT_EQ(!cl.error.empty(), c.refused) << cl.error;
    }
}
