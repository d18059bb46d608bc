#include <gtest/gtest.h>

#include "platform/utf8.hpp"
#include "store/json_read.hpp"
#include "store/json_write.hpp"
#include "store_fixtures.hpp"

using namespace cq;
using cq::test::document_json;
using cq::test::store_json;

namespace {

std::string read_error(auto reader) {
    try {
        reader();
    } catch (const JsonError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(StoreJsonRead, StoreWithoutOptionalKeysTakesDefaultsAndWritesAllElevenBack) {
    AppData d = read_json<AppData>(store_json());
    EXPECT_EQ(d.user_account, record_defaults<UserAccount>());
    EXPECT_EQ(d.user_account.id, "usr_local");
    EXPECT_EQ(d.user_account.full_name, "Offline User");
    EXPECT_TRUE(d.user_account.auto_sync);
    EXPECT_TRUE(d.companies.empty());
    EXPECT_EQ(d.active_company_id, "");
    EXPECT_TRUE(d.stock_adjustments.empty());
    const std::string out = to_json(d);
    for (const char* key : {"user_account", "profile", "companies", "active_company_id", "customers", "suppliers",
                            "products", "stock_adjustments", "transporters", "documents", "next_invoice_num"})
        EXPECT_NE(out.find(std::string("\"") + key + "\":"), std::string::npos) << key;
}

TEST(StoreJsonRead, RejectionsNameTheKeyAndPosition) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected_prefix;
    };
    auto without = [](const std::string& key) {
        std::string s = store_json();
        const std::string needle = "\"" + key + "\":";
        const auto at = s.find(needle);
        auto end = s.find(",\"", at + 1);
        if (end == std::string::npos) return s.substr(0, at - 1) + "}";
        return s.erase(at, end - at + 1);
    };
    const Case cases[] = {
        {"counter missing", without("next_invoice_num"), "missing field `next_invoice_num` at line 1 column"},
        {"documents missing", without("documents"), "missing field `documents`"},
        {"customers missing", without("customers"), "missing field `customers`"},
        {"counter as float", store_json("[]", "1.0"), "invalid type"},
        {"counter negative", store_json("[]", "-1"), "invalid type"},
        {"counter with exponent", store_json("[]", "1e2"), "invalid type"},
        {"counter past 2^64-1", store_json("[]", "18446744073709551616"), "number out of range"},
        {"duplicate key", R"({"profile":{},"profile":{}})", "missing field `id`"},
        {"trailing text", store_json() + " x", "trailing characters at line 1"},
        {"truncated", store_json().substr(0, 120), "EOF while parsing"},
        {"byte-order mark", "\xEF\xBB\xBF" + store_json(), "expected value at line 1 column 1"},
        {"not an object", "[]", "invalid type: sequence, expected a map"},
        {"infinite number",
         store_json("[" + document_json() + "]")
             .replace(store_json("[" + document_json() + "]").find("\"distance_km\":0"), 15, "\"distance_km\":1e999"),
         "number out of range"},
    };
    for (const Case& c : cases) {
        const std::string msg = read_error([&] { read_json<AppData>(c.text); });
        EXPECT_EQ(msg.rfind(c.expected_prefix, 0), 0u) << c.name << ": " << msg;
    }
    EXPECT_EQ(read_json<AppData>(store_json("[]", "18446744073709551615")).next_invoice_num, 18446744073709551615ULL);
}

TEST(StoreJsonRead, ANumberUnderASkippedKeyIsNotConverted) {
    // Keys the reader does not know (a newer version's fields) are skipped:
    // a number there too large for a double does not refuse the whole file,
    // though one that is not a JSON number still does.
    std::string text = store_json();
    text.insert(1, R"("future_total":1e999,"future_list":[-2e400,{"x":123456789e999}],)");
    EXPECT_EQ(read_json<AppData>(text), read_json<AppData>(store_json()));

    std::string malformed = store_json();
    malformed.insert(1, R"("future_total":1e+,)");
    EXPECT_EQ(read_error([&] { read_json<AppData>(malformed); }).rfind("invalid number", 0), 0u);
}

TEST(StoreJsonRead, DuplicateFieldIsRejectedWithItsName) {
    const std::string msg = read_error([] {
        read_json<Transporter>(R"({"id":"a","name":"x","name":"y","transport_id":"","vehicle_no":"","phone":""})");
    });
    EXPECT_EQ(msg.rfind("duplicate field `name` at line 1 column", 0), 0u) << msg;
}

TEST(StoreJsonRead, MissingFieldReportsLineAndColumnOfTheObjectEnd) {
    const std::string msg = read_error([] { read_json<Transporter>("{\n  \"id\": \"a\"\n}"); });
    EXPECT_EQ(msg, "missing field `name` at line 3 column 1");
}

TEST(StoreJsonRead, RecordDefaultsAndTypeRules) {
    Product p = read_json<Product>(cq::test::kProductJson);
    EXPECT_EQ(p.purchase_price, 0.0);
    EXPECT_EQ(p.current_stock, 0.0);
    EXPECT_EQ(p.low_stock_threshold, 5.0);
    EXPECT_EQ(p.item_type, "goods");
    EXPECT_EQ(p.user_id, std::nullopt);
    EXPECT_FALSE(p.synced);
    EXPECT_NE(to_json(p).find("\"price\":250.0"), std::string::npos);

    std::string as_string = cq::test::kProductJson;
    as_string.replace(as_string.find("250"), 3, "\"250\"");
    EXPECT_EQ(read_error([&] { read_json<Product>(as_string); }).rfind("invalid type: string, expected a number", 0),
              0u);

    std::string with_null = cq::test::kProductJson;
    with_null.replace(with_null.find("250"), 3, "null");
    EXPECT_NE(read_error([&] { read_json<Product>(with_null); }), "");

    std::string unknown = cq::test::kProductJson;
    unknown.insert(1, R"("colour":{"deep":[1,2,{"x":null}]},)");
    EXPECT_EQ(read_json<Product>(unknown), p);
    EXPECT_EQ(to_json(read_json<Product>(unknown)).find("colour"), std::string::npos);

    EXPECT_EQ(read_json<UserAccount>("{}"), record_defaults<UserAccount>());
}

TEST(StoreJsonRead, DocumentDefaultsAndRequiredKeys) {
    Document d = read_json<Document>(document_json());
    for (const std::string* s : {&d.ref_doc_no, &d.ref_doc_date, &d.reason, &d.payment_mode, &d.cheque_utr_no})
        EXPECT_EQ(*s, "");
    EXPECT_EQ(d.customer_id, std::nullopt);
    EXPECT_EQ(d.user_id, std::nullopt);
    EXPECT_FALSE(d.synced);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_EQ(d.items[0].cgst_rate, 0.0);
    EXPECT_EQ(d.items[0].igst_amount, 0.0);
    for (const char* key : {"reverse_charge", "distance_km"})
        EXPECT_EQ(read_error([&] {
                      read_json<Document>(document_json(key));
                  }).rfind(std::string("missing field `") + key + "`", 0),
                  0u);
    for (const char* key : {"taxable_value", "total"}) {
        std::string item = cq::test::kItemJson;
        const auto at = item.find(std::string("\"") + key + "\":");
        item.erase(at, item.find_first_of(",}", at) - at + (item[item.find_first_of(",}", at)] == ',' ? 1 : 0));
        if (item[item.size() - 2] == ',') item.erase(item.size() - 2, 1);
        EXPECT_EQ(
            read_error([&] { read_json<DocumentItem>(item); }).rfind(std::string("missing field `") + key + "`", 0), 0u)
            << item;
    }
}

// Stores written before documents carried cess, billed figures or a buyer's
// kind read with those at their defaults, and every later save keeps them.
TEST(StoreJsonRead, TaxFieldsOfOlderStoresTakeTheirDefaults) {
    const Document d = read_json<Document>(document_json());
    EXPECT_EQ(d.total_cess, 0.0);
    EXPECT_FALSE(d.billed_tax);
    for (double billed : {d.billed_igst, d.billed_cgst, d.billed_sgst, d.billed_cess}) EXPECT_EQ(billed, 0.0);
    EXPECT_EQ(d.customer_kind, "");
    EXPECT_EQ(d.tax_type_override, "");
    EXPECT_EQ(d.items[0].cess_rate, 0.0);
    EXPECT_EQ(d.items[0].cess_per_unit, 0.0);
    EXPECT_EQ(d.items[0].cess_amount, 0.0);
    const Product p = read_json<Product>(cq::test::kProductJson);
    EXPECT_EQ(p.cess_rate, 0.0);
    EXPECT_EQ(p.cess_per_unit, 0.0);
    EXPECT_EQ(read_json<Party>(R"({"id":"c","name":"","gstin":"","pan":"","email":"","phone":"","address":"",)"
                               R"("state_name":"","state_code":""})")
                  .buyer_kind,
              "");

    Document with = d;
    with.items[0].cess_rate = 12;
    with.items[0].cess_per_unit = 0.5;
    with.items[0].cess_amount = 2.9;
    with.total_cess = 2.9;
    with.customer_kind = "sez";
    with.billed_tax = true;
    with.billed_cgst = 1.75;
    EXPECT_EQ(read_json<Document>(to_json(with)), with);
}

TEST(StoreJsonRead, StringsEscapesAndNonAsciiRoundTrip) {
    Transporter t = read_json<Transporter>(
        R"({"id":"a","name":"Sh\u0101h \"Q\" \\ \ud83d\ude9a\n\t","transport_id":"₹ ग","vehicle_no":"\u0001","phone":""})");
    EXPECT_EQ(t.name, "Sh\xC4\x81h \"Q\" \\ \xF0\x9F\x9A\x9A\n\t");
    const std::string out = to_json(t);
    EXPECT_NE(out.find("₹ ग"), std::string::npos);
    EXPECT_NE(out.find("\\u0001"), std::string::npos);
    EXPECT_EQ(read_json<Transporter>(out), t);
    EXPECT_NE(read_error([] { read_json<Transporter>(R"({"id":"\ud83d","name":""})"); }), "");
    EXPECT_NE(read_error([] { read_json<Transporter>("{\"id\":\"a\x01\"}"); }), "");
}

TEST(StoreJsonWrite, NumbersShortestWithFractionPart) {
    const std::pair<double, const char*> cases[] = {
        {18, "18.0"},
        {0, "0.0"},
        {-0.5, "-0.5"},
        {2.37, "2.37"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e21"},
        {1.5e-7, "1.5e-7"},
        {123456789012.0, "123456789012.0"},
        {-2500.75, "-2500.75"},
    };
    for (auto [value, text] : cases) {
        std::string out;
        write_json_number(out, value);
        EXPECT_EQ(out, text);
        EXPECT_EQ(std::stod(out), value);
    }
    std::string out;
    EXPECT_THROW(write_json_number(out, std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(write_json_number(out, std::nan("")), JsonError);
}

TEST(StoreJsonWrite, IndentedAndCompactForms) {
    AppData d = new_store();
    const std::string compact = to_json(d);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    EXPECT_EQ(compact.find("\": "), std::string::npos);
    EXPECT_EQ(compact.find(", "), std::string::npos);
    EXPECT_EQ(compact.rfind(R"({"user_account":{"id":"usr_local","email":"","full_name":"Offline User")", 0), 0u);
    EXPECT_NE(compact.find(R"("next_invoice_num":1,"number_series":[],"books_version":1,"filed_returns":[]})"),
              std::string::npos);

    const std::string file = to_json(d, {.indent = true});
    EXPECT_EQ(file.rfind("{\n  \"user_account\": {\n    \"id\": \"usr_local\",\n", 0), 0u);
    EXPECT_NE(file.find("\"customers\": [],\n"), std::string::npos);
    EXPECT_NE(file.find("  \"companies\": [\n    {\n      \"id\": \"comp-1\","), std::string::npos);
    const std::string end =
        "\n  \"next_invoice_num\": 1,\n  \"number_series\": [],\n  \"books_version\": 1,\n  \"filed_returns\": []\n}";
    EXPECT_EQ(file.substr(file.size() - end.size()), end);
    EXPECT_EQ(read_json<AppData>(file), d);

    // A record written deeper than usual: the same text, indented further.
    const Document doc = read_json<Document>(document_json());
    std::string shallow, deep;
    write_json(shallow, doc, {.indent = true}, 1);
    write_json(deep, doc, {.indent = true}, 11);
    std::string expected;
    for (char c : shallow) expected += c == '\n' ? "\n" + std::string(20, ' ') : std::string(1, c);
    EXPECT_EQ(deep, expected);
}

TEST(StoreJsonWrite, SecretIsBlankOrProtectedNeverClear) {
    AppData d = new_store();
    d.user_account.auth_token = "tok-SECRET";
    EXPECT_EQ(to_json(d).find("tok-SECRET"), std::string::npos);
    EXPECT_NE(to_json(d).find(R"("auth_token":"")"), std::string::npos);

    SecretProtector reverse = [](std::string_view s) { return "P:" + std::string(s.rbegin(), s.rend()); };
    SecretReader unreverse = [](std::string_view s, std::string& clear) {
        if (s.substr(0, 2) != "P:") return false;
        clear.assign(s.rbegin(), s.rend() - 2);
        return true;
    };
    const std::string file = to_json(d, {.indent = true, .secrets = SecretMode::protect, .protect = reverse});
    EXPECT_EQ(file.find("tok-SECRET"), std::string::npos);
    EXPECT_EQ(read_json<AppData>(file, unreverse).user_account.auth_token, "tok-SECRET");
    // A token kept in the clear by an older store is taken as it is.
    std::string clear_file = to_json(
        d,
        {.indent = true, .secrets = SecretMode::protect, .protect = [](std::string_view s) { return std::string(s); }});
    EXPECT_EQ(read_json<AppData>(clear_file, unreverse).user_account.auth_token, "tok-SECRET");
    EXPECT_THROW(to_json(d, {.indent = true, .secrets = SecretMode::protect}), JsonError);
}

TEST(StoreJsonWrite, AllFiniteLooksIntoNestedRecords) {
    Document d = read_json<Document>(document_json());
    EXPECT_TRUE(all_finite(d));
    d.items[0].total = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(all_finite(d));
}

TEST(StoreJsonRead, Utf8Validation) {
    EXPECT_TRUE(valid_utf8("plain ascii text that is longer than eight bytes"));
    EXPECT_TRUE(valid_utf8("₹ ग \xF0\x9F\x9A\x9A"));
    for (const char* bad : {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "abcdefgh\x80"})
        EXPECT_FALSE(valid_utf8(bad)) << bad;
}

namespace {

// Collects what a streaming write hands over, in order.
struct CollectingSink : ChunkSink {
    std::string text;
    int flushes = 0;
    void flush(std::string& buffer) override {
        text += buffer;
        buffer.clear();
        ++flushes;
    }
};

}  // namespace

// Long lists streamed to a file are rendered by two threads; the text must be
// exactly the one-thread text, whatever the block and chunk boundaries.
TEST(StoreJsonWrite, StreamedLongListsMatchTheOneThreadText) {
    AppData d = new_store();
    const Document base = read_json<Document>(document_json());
    for (int i = 0; i < 1500; ++i) {
        Document doc = base;
        doc.id = "doc-" + std::to_string(i);
        doc.notes = std::string(static_cast<std::size_t>(i % 997) * 3, 'a' + i % 26);  // uneven sizes
        doc.items.resize(1 + i % 4, base.items[0]);
        d.documents.push_back(std::move(doc));
    }
    for (int i = 0; i < 1100; ++i)
        d.stock_adjustments.push_back({"adj-" + std::to_string(i), "prod-1", "Pen", i * 0.5, "Sale", "", 1.25, ""});

    for (const bool indent : {true, false}) {
        const WriteOptions plain{.indent = indent};
        CollectingSink sink;
        WriteOptions streamed = plain;
        streamed.sink = &sink;
        std::string rest;
        write_json(rest, d, streamed, 0);
        sink.text += rest;
        EXPECT_GT(sink.flushes, 1);
        EXPECT_EQ(sink.text, to_json(d, plain)) << "indent " << indent;
    }

    // A value that cannot be written fails the write the same way, whichever
    // thread renders its block (256 documents a block, odd ones on the
    // helper), and leaves no thread behind.
    for (const int index : {300, 600, 1400}) {
        AppData bad = d;
        bad.documents[static_cast<std::size_t>(index)].items[0].total = std::numeric_limits<double>::quiet_NaN();
        CollectingSink sink;
        std::string out;
        EXPECT_THROW(write_json(out, bad, {.indent = true, .sink = &sink}, 0), JsonError) << index;
    }
}
