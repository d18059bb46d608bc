#include <gtest/gtest.h>

#include <string>

#include "store/record_ids.hpp"
#include "store/store.hpp"

namespace cq {
namespace {

TEST(RecordIdRule, KindPrefixAndOneToSixtyFourIdCharacters) {
    struct Case {
        std::string id;
        bool follows;
    };
    const Case cases[] = {
        {"cust-1734300000123", true},
        {"cust-a", true},
        {"cust-A_z-09", true},
        {"cust--", true},
        {"cust-" + std::string(64, 'x'), true},
        {"cust-" + std::string(65, 'x'), false},
        {"cust-", false},
        {"cust", false},
        {"", false},
        {"cust-a/b", false},
        {"cust-..", false},
        {"cust-a.b", false},
        {"cust-a b", false},
        {"cust-a\\b", false},
        {"cust-a%2Fb", false},
        {std::string("cust-a\0b", 8), false},
        {std::string("cust-a\0", 7), false},
        {"cust-\xc3\xa4", false},
        {"cust-a\n", false},
        {"CUST-1", false},
        {"sup-1", false},
        {"xcust-1", false},
        {std::string(5000, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.substr(0, 80));
        EXPECT_EQ(follows_id_rule(kCustomerIdPrefix, c.id), c.follows);
        // A new record may bring any id that follows the rule, or none.
        EXPECT_EQ(new_record_id_problem(kCustomerIdPrefix, c.id).has_value(), !c.follows && !c.id.empty());
    }
    EXPECT_EQ(new_record_id_problem(kCustomerIdPrefix, "cust-a/b"),
              "id must be \"cust-\" followed by 1 to 64 characters of A-Z, a-z, 0-9, _ and -, or empty for the "
              "server to make one");
}

TEST(RecordIdRule, LineIdsHaveTheCharactersButNoPrefix) {
    struct Case {
        std::string id;
        bool taken;
    };
    const Case cases[] = {
        {"", true},    {"item-1734300000123-k3x9q", true},  // what the page makes
        {"l1", true},  {std::string(64, 'a'), true},       {std::string(65, 'a'), false}, {"a/b", false},
        {"..", false}, {std::string("a\0", 2), false},     {"line one", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(!new_line_id_problem(c.id).has_value(), c.taken);
    }
}

TEST(RecordIdRule, IdsTheServerMakesFollowIt) {
    for (std::string_view prefix : {kCompanyIdPrefix, kCustomerIdPrefix, kSupplierIdPrefix, kProductIdPrefix,
                                    kTransporterIdPrefix, kDocumentIdPrefix, kAdjustmentIdPrefix}) {
        const std::string id = new_id(prefix);
        EXPECT_TRUE(follows_id_rule(prefix, id)) << id;
    }
}

}  // namespace
}  // namespace cq
