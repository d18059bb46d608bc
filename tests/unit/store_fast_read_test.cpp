#include <gtest/gtest.h>

#include <simdjson.h>

#include "store/store.hpp"
#include "store/store_fast_read.hpp"
#include "store_fixtures.hpp"

using namespace cq;
using namespace cq::test;

namespace {

std::optional<AppData> fast(const std::string& text) {
    std::string padded = text;
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    return read_store_fast(std::string_view(padded.data(), text.size()), nullptr);
}

std::string with_customer(const std::string& fields) {
    return store_json("[]", "1",
                      R"([{"id":"c1","name":"Ravi","gstin":"","pan":"","email":"","phone":"","address":"",)"
                      R"("state_name":"","state_code":"")" +
                          fields + "}]");
}

}  // namespace

// The fast reader reads what it reads exactly as the strict reader does, and
// leaves everything else to it.
TEST(StoreFastRead, AgreesWithTheStrictReader) {
    struct Case {
        std::string name, text;
        bool read_fast;  // read by the fast reader itself
    };
    const std::string doc = document_json();
    auto with_total = [&](const std::string& total) {
        std::string text = store_json("[" + doc + "]");
        return text.replace(text.find("\"grand_total\":24"), 16, "\"grand_total\":" + total);
    };
    const std::vector<Case> cases = {
        {"store with a document", store_json("[" + doc + "]", "5"), true},
        {"indented with every kind of whitespace", "{\n\t\"profile\" :\r\n " + store_json().substr(11), true},
        {"escapes in strings", with_customer(R"(,"user_id":"a\"b\\c\n\u00e9\ud83d\ude00")"), true},
        {"null optional", with_customer(R"(,"user_id":null)"), true},
        {"number with exponent", with_total("2.4e1"), true},
        {"number with more digits than the writer writes", with_total("0.30000000000000004441"), false},
        {"number with seventeen digits", with_total("0.30000000000000004"), true},
        {"number out of range", with_total("1e400"), false},
        {"unknown key", with_customer(R"(,"nickname":{"a":[1,2,tru]})"), false},
        {"repeated key", with_customer(R"(,"name":"Again")"), false},
        {"missing required key", store_json("[" + document_json("date") + "]"), false},
        {"string where a number goes", store_json("[]", "\"1\""), false},
        {"counter with a fraction", store_json("[]", "1.0"), false},
        {"counter negative", store_json("[]", "-1"), false},
        {"control character in a string", with_customer(",\"user_id\":\"a\tb\""), false},
        {"plain strings side by side with escaped ones", with_customer(R"(,"user_id":"plain","synced":false)"), true},
        {"empty string", with_customer(R"(,"user_id":"")"), true},
        {"escape in a key", with_customer(R"(,"user\u005fid":"x")"), false},
        {"invalid UTF-8 in a string", with_customer(",\"user_id\":\"a\xC3(b\""), false},
        {"number where a string goes", with_customer(R"(,"user_id":5)"), false},
        {"text after the value", store_json() + " {}", false},
        {"trailing comma", store_json().insert(store_json().size() - 1, ","), false},
        {"not an object", "[]", false},
        {"cut short", store_json().substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<AppData> strict;
        try {
            strict = read_json<AppData>(c.text);
        } catch (const JsonError&) {}
        const std::optional<AppData> quick = fast(c.text);
        EXPECT_EQ(quick.has_value(), c.read_fast);
        if (quick) {
            ASSERT_TRUE(strict.has_value());
            EXPECT_EQ(*quick, *strict);
        }
    }
}
