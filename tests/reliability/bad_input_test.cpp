// Hostile and broken request bodies against the real server: each is refused
// with a clear 4xx and leaves the store, in memory and on disk, as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/test_server.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;

namespace {

// A complete customer in compact form, which the cases below break in one place each. It must
// begin with the brace, because customer_with_extra cuts off the first character and puts its own
// in front.
const std::string kCustomer = R"({"id":"","name":"Ravi","gstin":"","pan":"","email":"","phone":"","address":"",)"
                              R"("state_name":"Maharashtra","state_code":"27"})";

// `text` with the first `from` replaced by `to`.
std::string with(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Returning the text unchanged would send a valid body under the name of a broken one, so a
    // fixture that no longer holds the fragment stops the test while the cases are still being
    // built.
    if (at == std::string::npos) throw std::logic_error("fixture lacks " + from);
    return text.replace(at, from.size(), to);
}

// Opens and closes the same number of levels, so the text is well formed and only its depth can be
// at fault: nested(2, '[', ']') gives "[[]]".
std::string nested(std::size_t levels, char open, char close, const std::string& inner = "") {
    return std::string(levels, open) + inner + std::string(levels, close);
}

// A customer body with an extra key in front, whose value is `value`.
std::string customer_with_extra(const std::string& value) { return "{\"extra\":" + value + "," + kCustomer.substr(1); }

// One POST request. The message is matched by a part of it, so details such as the position of the
// fault may vary.
struct Case {
    std::string name, target, body;
    std::string message_part;  // a part of the error message that must be there
};

}  // namespace

TEST(BadInput, EveryBrokenBodyIsRefusedAndChangesNothing) {
    // Written indented, so the replacements in the store cases need the space after the colon
    // ("next_invoice_num": 1), while those in the compact document and customer bodies must not
    // have it ("qty":2).
    const std::string store_text = to_json(new_store(), {.indent = true, .secrets = SecretMode::protect});
    const std::string doc = document_json("", "");
    // Just under the cap of a record's body, so the reader sees it whole.
    const std::string big(3u << 20, 'x');
    // An opening here takes five characters, which nested() cannot repeat. The result is 100,000
    // openings, a 1 and 100,000 closing braces, about 600 KB, so it stays far smaller than the 3
    // MB bodies and is refused for its depth, not its size.
    std::string object_nest;
    for (int i = 0; i < 100000; ++i) object_nest += "{\"a\":";
    object_nest += "1" + std::string(100000, '}');

    // Some expected messages also fix which fault is reported first. Deep arrays in place of a
    // record are an "invalid type" at the first bracket, but under an unknown key the reader has
    // to go down through them and meets the recursion limit. The duplicate name takes the place of
    // gstin, yet the duplicate is named and not the missing key. Items as an object is never
    // closed properly, yet the type is what gets reported. The counter 18446744073709551616 is
    // 2^64, one more than an unsigned 64-bit integer holds.
    const Case cases[] = {
        {"bytes that are not UTF-8", "/api/customers", with(kCustomer, "Ravi", "R\xFF\xFEvi"),
         "stream did not contain valid UTF-8"},
        {"overlong UTF-8 encoding of '/'", "/api/customers", with(kCustomer, "Ravi", "\xC0\xAF"),
         "stream did not contain valid UTF-8"},
        {"UTF-8 encoded surrogate", "/api/products", with(kProductJson, "Pen", "\xED\xA0\x80"),
         "stream did not contain valid UTF-8"},
        {"a body that begins with a byte-order mark", "/api/customers", "\xEF\xBB\xBF" + kCustomer, "line 1"},
        {"empty body", "/api/customers", "", "EOF"},
        {"truncated object", "/api/customers", kCustomer.substr(0, kCustomer.size() / 2), "EOF"},
        {"truncated document", "/api/documents", doc.substr(0, doc.size() - 40), "EOF"},
        {"truncated store", "/api/restore", store_text.substr(0, store_text.size() - 1), "Invalid backup JSON: "},
        {"a second object after the first", "/api/customers", kCustomer + kCustomer, "trailing characters"},
        {"100,000 nested arrays under an unknown key", "/api/customers", customer_with_extra(nested(100000, '[', ']')),
         "recursion limit exceeded"},
        {"100,000 nested objects under an unknown key", "/api/documents",
         "{\"extra\":" + object_nest + "," + doc.substr(1), "recursion limit exceeded"},
        {"100,000 nested arrays as a record", "/api/products", nested(100000, '[', ']'), "invalid type"},
        {"100,000 nested arrays in the store", "/api/restore",
         with(store_text, "\"documents\": []", "\"documents\": " + nested(100000, '[', ']')), "Invalid backup JSON: "},
        {"1e999 as a price", "/api/products", with(kProductJson, "250", "1e999"), "number out of range"},
        {"-1e999 as a quantity", "/api/calculate", with(doc, "\"qty\":2", "\"qty\":-1e999"), "number out of range"},
        // (A number out of range under a key the reader skips is not converted, so it is no fault.)
        {"a malformed number in a skipped key", "/api/customers", customer_with_extra("1e+"), "invalid number"},
        {"a 3 MB string as the whole body", "/api/customers", "\"" + big + "\"", "invalid type"},
        {"a 50 MB body for a record", "/api/customers", "\"" + std::string(50u << 20, 'x') + "\"",
         "Request body too large"},
        {"a 3 MB string as a price", "/api/products", with(kProductJson, "250", "\"" + big + "\""), "invalid type"},
        {"a 3 MB number", "/api/products", with(kProductJson, "250", "1" + std::string(3u << 20, '0')),
         "number out of range"},
        {"duplicate key", "/api/customers", with(kCustomer, "\"gstin\":\"\"", "\"name\":\"Other\""),
         "duplicate field `name`"},
        {"duplicate key in a line item", "/api/documents", with(doc, "\"qty\":2", "\"qty\":2,\"qty\":3"),
         "duplicate field `qty`"},
        {"price as a string", "/api/products", with(kProductJson, "250", "\"250\""), "invalid type"},
        {"name as a number", "/api/customers", with(kCustomer, "\"Ravi\"", "5"), "invalid type"},
        {"required key as null", "/api/customers", with(kCustomer, "\"Ravi\"", "null"), "invalid type"},
        {"boolean as a string", "/api/documents", with(doc, "\"reverse_charge\":false", "\"reverse_charge\":\"no\""),
         "invalid type"},
        {"items as an object", "/api/documents", with(doc, "\"items\":[", "\"items\":{\"x\":["), "invalid type"},
        {"a missing required key", "/api/customers", with(kCustomer, "\"name\":\"Ravi\",", ""), "missing field `name`"},
        {"counter with a fraction", "/api/restore",
         with(store_text, "\"next_invoice_num\": 1", "\"next_invoice_num\": 1.0"), "Invalid backup JSON: "},
        {"counter above 2^64 - 1", "/api/restore",
         with(store_text, "\"next_invoice_num\": 1", "\"next_invoice_num\": 18446744073709551616"),
         "Invalid backup JSON: "},
        {"negative counter", "/api/restore", with(store_text, "\"next_invoice_num\": 1", "\"next_invoice_num\": -1"),
         "Invalid backup JSON: "},
        {"lone leading surrogate escape", "/api/customers", with(kCustomer, "Ravi", "\\ud800"), "hex escape"},
        {"lone trailing surrogate escape", "/api/customers", with(kCustomer, "Ravi", "R\\udc00vi"), "hex escape"},
        {"raw control character in a string", "/api/customers", with(kCustomer, "Ravi", "R\x01vi"),
         "control character"},
        {"NaN", "/api/products", with(kProductJson, "250", "NaN"), "line 1"},
        {"Infinity", "/api/products", with(kProductJson, "250", "Infinity"), "line 1"},
        {"leading zero", "/api/products", with(kProductJson, "250", "0250"), "line 1"},
        {"bare minus", "/api/products", with(kProductJson, "250", "-"), "line 1"},
        {"fraction without digits", "/api/products", with(kProductJson, "250", "250."), "line 1"},
        {"quantity as a string in an adjustment", "/api/inventory/adjust",
         R"({"product_id":"prod-9","qty_change":"3","reason":"count"})", "invalid type"},
        {"not an object for a company switch", "/api/companies/switch", "[\"comp-1\"]", "company_id is required"},
    };

    TestServer server(route_table(), ServerLimits{});
    // The file has to exist before the first request, since its bytes are the baseline for all
    // cases. An empty result from save() means success.
    ASSERT_EQ(server.state().store.save(), std::nullopt);
    const fs::path file = server.state().store.file();
    const std::string before = read_file(file);
    // All cases share one server and one baseline, so a body that did change the store fails its
    // own case and the ones after it too.
    for (const Case& c : cases) {
        const HttpReply reply = server.request("POST", c.target, c.body);
        EXPECT_GE(reply.status, 400) << c.name;
        EXPECT_LT(reply.status, 500) << c.name;
        // Fatal, unlike the status checks, because the lines below parse the body and would throw
        // on text that is not JSON.
        ASSERT_TRUE(nlohmann::json::accept(reply.body)) << c.name << ": " << reply.body.substr(0, 200);
        const auto error = nlohmann::json::parse(reply.body);
        ASSERT_TRUE(error.is_object() && error.size() == 1 && error["error"].is_string())
            << c.name << ": " << reply.body.substr(0, 200);
        const std::string message = error["error"];
        EXPECT_NE(message.find(c.message_part), std::string::npos) << c.name << ": " << message;
        // Several bodies hold a value of 3 MB, so a message that quoted the offending value would
        // go far beyond this bound.
        EXPECT_LT(message.size(), 1000u) << c.name << ": the error echoes the input";
        // The file and the store in memory are compared separately: a change that was made but not
        // saved shows only in the second check.
        EXPECT_EQ(read_file(file), before) << c.name;
        EXPECT_EQ(server.state().store.file_text(), before) << c.name;
    }
    // The same seen through the API: none of the refused customers is listed.
    EXPECT_EQ(server.request("GET", "/api/customers").body, "[]");
}

TEST(BadInput, BadQueryTextIsRefusedAndLeavesNoCrashLogEntry) {
    struct QueryCase {
        std::string target, message_part;
    };
    // %FF can't occur in UTF-8, %E2%82 lacks the last byte of a three-byte character, and %C0%AF
    // is an overlong "/". A "%" at the end or before "zz" is no escape at all. Among the dates,
    // 2025 is not a leap year, so 29 February fails. The period 120000 is month 12 of year 0, and
    // 062017 has the right shape but is refused as well, so the shape is not the only thing
    // checked.
    const QueryCase cases[] = {
        {"/api/reports/daybook?date=2025-07-01&type=%FF", "type is not valid text"},
        {"/api/reports/daybook?date=2025-07-01&type=%E2%82", "type is not valid text"},
        {"/api/export/daybook.csv?date=2025-07-01&type=%C0%AF", "type is not valid text"},
        {"/api/documents?limit=10&q=50%", "q is not valid text"},
        {"/api/documents?limit=10&q=%zz", "q is not valid text"},
        {"/api/documents?limit=10&from=2025-13-45", "from must be a date"},
        {"/api/documents?limit=10&from=2025-02-30", "from must be a date"},
        {"/api/documents?limit=10&to=0000-01-01", "to must be a date"},
        {"/api/export/documents.csv?from=2025-02-30", "from must be a date"},
        {"/api/reports/gstr1?from=2025-02-29&to=2025-03-31", "from must be a date"},
        {"/api/reports/daybook?date=2025-04-31", "date must be a date"},
        {"/api/reports/gstr1/portal?period=120000", "period must be MMYYYY"},
        {"/api/reports/gstr1/portal?period=062017", "period must be MMYYYY"},
    };
    TestServer server(route_table(), ServerLimits{});
    for (const QueryCase& c : cases) {
        const HttpReply reply = server.request("GET", c.target);
        // Exactly 400 is wanted here, where the body cases accept any 4xx.
        EXPECT_EQ(reply.status, 400) << c.target << ": " << reply.body;
        EXPECT_NE(reply.body.find(c.message_part), std::string::npos) << c.target << ": " << reply.body;
    }
    // Checked once after all requests, as the status alone would not show that a fault had been
    // logged on the way. The file is read for the message only when the check fails.
    EXPECT_FALSE(fs::exists(server.crash_log())) << read_file(server.crash_log());
    // The days that do exist are taken.
    EXPECT_EQ(server.request("GET", "/api/documents?limit=10&from=2024-02-29&q=50%25").status, 200);
    // %5F decodes to "_", so the type is sale_invoice: a proper escape is accepted, and only
    // broken ones or bytes that are not UTF-8 are refused.
    EXPECT_EQ(server.request("GET", "/api/reports/daybook?date=2025-07-01&type=sale%5Finvoice").status, 200);
}
