// GSTINs through the API: each form's endpoint refuses a wrong one with what
// is wrong, never a value it already stores, and the forms' check endpoint
// says the same.
#include "api/company_handlers.hpp"
#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/gstin_handler.hpp"
#include "api/master_handlers.hpp"
#include "handler_fixture.hpp"

namespace cq::test {
namespace {

// These two differ only in the last character, so a refusal of the second can come from nothing
// but the check character.
constexpr const char* kValid = "27AAPFU0939F1ZV";
constexpr const char* kWrongCheck = "27AAPFU0939F1ZA";
constexpr const char* kWrongCheckRefusal = "GSTIN 27AAPFU0939F1ZA is not valid: its check character should be V";

// One endpoint that takes a GSTIN: its handler, a body with the GSTIN put in,
// and a way to put a record with that GSTIN straight into the store (as an
// older version of the program may have left it).
struct GstinEndpoint {
    const char* name;
    Handler save;
    const char* path;
    // Plain function pointers are enough here: the lambdas in the table capture nothing and
    // convert to them.
    Json (*body)(const std::string& id, const std::string& gstin);
    void (*store)(AppData& data, const std::string& id, const std::string& gstin);
};

// GoogleTest finds this by argument-dependent lookup and prints the endpoint's name in a failure
// instead of the bytes of the struct.
void PrintTo(const GstinEndpoint& e, std::ostream* os) { *os << e.name; }

// Starts from the record's defaults and goes through to_json, so the body has the shape the
// program itself writes and the GSTIN is the part that varies.
Json party_body(const std::string& id, const std::string& gstin) {
    Party p = record_defaults<Party>();
    p.id = id;
    p.name = "Asha Traders";
    p.gstin = gstin;
    return Json::parse(to_json(p));
}

Json company_body(const std::string& id, const std::string& gstin) {
    Profile p = record_defaults<Profile>();
    p.id = id;
    p.company_name = "Shree Ganesh Traders";
    p.gstin = gstin;
    return Json::parse(to_json(p));
}

// A document carries the GSTIN in customer_gstin, not in a field of its own called gstin as
// parties and companies do.
Json document_body(const std::string& id, const std::string& gstin) {
    Document d = document("sale_invoice", {item("Widget", 1)});
    d.id = id;
    d.customer_gstin = gstin;
    return Json::parse(to_json(d));
}

// Each store function writes to AppData directly and so goes round the check in the save handler.
// That is the way a wrong GSTIN gets into the store for the test below.
const GstinEndpoint kEndpoints[] = {
    {"customers", handle_save_customer, "/api/customers", party_body,
     [](AppData& d, const std::string& id, const std::string& gstin) {
         d.customers.push_back(record_defaults<Party>());
         d.customers.back().id = id;
         d.customers.back().gstin = gstin;
     }},
    {"suppliers", handle_save_supplier, "/api/suppliers", party_body,
     [](AppData& d, const std::string& id, const std::string& gstin) {
         d.suppliers.push_back(record_defaults<Party>());
         d.suppliers.back().id = id;
         d.suppliers.back().gstin = gstin;
     }},
    {"companies", handle_save_company, "/api/companies", company_body,
     [](AppData& d, const std::string& id, const std::string& gstin) {
         d.companies.push_back(record_defaults<Profile>());
         d.companies.back().id = id;
         d.companies.back().company_name = "Old Company";
         d.companies.back().gstin = gstin;
     }},
    {"documents", handle_save_document, "/api/documents", document_body,
     [](AppData& d, const std::string& id, const std::string& gstin) {
         Document doc = document("sale_invoice", {item("Widget", 1)}, "Draft");
         doc.id = id;
         doc.customer_gstin = gstin;
         d.documents.push_back(doc);
     }},
};

// Every test runs once per endpoint, each time with a new fixture and so with its own empty folder
// and store.
class GstinRefusal : public HandlerTest, public ::testing::WithParamInterface<GstinEndpoint> {};

TEST_P(GstinRefusal, NewRecordsNeedAValidGstinOrNone) {
    const GstinEndpoint& e = GetParam();
    // The empty id marks the record as new, so there is no stored GSTIN that could excuse the
    // wrong one.
    EXPECT_EQ(refused(400, e.save, "POST", e.path, e.body("", kWrongCheck).dump()), kWrongCheckRefusal);
    EXPECT_EQ(refused(400, e.save, "POST", e.path, e.body("", "27AAPFU0939F1Z").dump()),
              "GSTIN 27AAPFU0939F1Z is not valid: it has 14 characters, not 15");
    ok(e.save, "POST", e.path, e.body("", kValid).dump());
    ok(e.save, "POST", e.path, e.body("", "").dump());  // unregistered
}

// The exception holds for the exact stored value, not for the record: the same wrong GSTIN passes,
// a different wrong one under the same id does not. The order matters, because the last save
// replaces the stored value that the first one depends on.
TEST_P(GstinRefusal, AStoredGstinSentBackUnchangedIsTaken) {
    const GstinEndpoint& e = GetParam();
    const std::string id = std::string(e.name) + "-old";
    // The id is built from the endpoint's name, for example "customers-old", and the bodies below
    // repeat it so that the handler finds this record.
    state.store.write([&](AppData& d) { e.store(d, id, kWrongCheck); });
    // Saved again as it was (another field changed): taken.
    ok(e.save, "POST", e.path, e.body(id, kWrongCheck).dump());
    // Changed to another wrong one: refused, and the stored one stays.
    EXPECT_EQ(refused(400, e.save, "POST", e.path, e.body(id, "27AAPFU0939F1ZB").dump()),
              "GSTIN 27AAPFU0939F1ZB is not valid: its check character should be V");
    // Corrected: taken.
    ok(e.save, "POST", e.path, e.body(id, kValid).dump());
}

// The name becomes the end of the test's name, as in "/customers", in place of an index.
// GoogleTest needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Endpoints, GstinRefusal, ::testing::ValuesIn(kEndpoints),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GstinCheck, AnswersValidityStateCodeOrTheRefusal) {
    // The query goes in as part of the path, and the handler needs no AppState, so this is a plain
    // TEST without the store fixture.
    const auto check = [](const std::string& query) {
        return Json::parse(handle_gstin_check(make_request("GET", "/api/gstin-check?" + query, "")).body);
    };
    // The state code is the first two characters of the GSTIN, here 29. Comparing whole objects
    // also shows that a valid answer has no error key.
    EXPECT_EQ(check("gstin=29AABCB1234C1ZA"),
              (Json{{"gstin", "29AABCB1234C1ZA"}, {"valid", true}, {"state_code", "29"}}));
    EXPECT_EQ(check("gstin=27AAPFU0939F1ZA"),
              (Json{{"gstin", "27AAPFU0939F1ZA"}, {"valid", false}, {"error", kWrongCheckRefusal}}));
    // This is kValid in small letters, so the case is its only fault. It is refused rather than
    // converted, and the message repeats it as it was typed.
    EXPECT_EQ(check("gstin=27aapfu0939f1zv")["error"],
              "GSTIN 27aapfu0939f1zv is not valid: it must be written in capital letters");
    // An empty GSTIN and a missing parameter get the same answer: valid, but without a state_code,
    // as there are no digits to take it from.
    EXPECT_EQ(check("gstin="), (Json{{"gstin", ""}, {"valid", true}}));
    EXPECT_EQ(check(""), (Json{{"gstin", ""}, {"valid", true}}));
}

}  // namespace
}  // namespace cq::test
