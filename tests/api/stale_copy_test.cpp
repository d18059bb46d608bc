// A copy loaded before a change, saved after it (two tabs, the window and a
// browser), through the real server: refused as stale with nothing changed,
// while a save from the current copy goes on; clients that name no revision
// keep saving parties and products, but change no tax document's status.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include "api/document_fixtures.hpp"
#include "api/test_server.hpp"

namespace cq::test {
namespace {

using nlohmann::json;

class StaleCopy : public ::testing::Test {
protected:
    void SetUp() override {
        server_.state().store.write([](AppData& d) {
            d.profile.state_code = "27";
            d.products = {product("prod-w", "Widget", 10)};
        });
    }
    HttpReply post(const std::string& path, const std::string& body) { return server_.request("POST", path, body); }
    template <class R>
    R saved(const std::string& path, const R& record) {
        const HttpReply r = post(path, to_json(record));
        EXPECT_EQ(r.status, 200) << r.body;
        return read_json<R>(r.body);
    }
    AppData books() {
        return server_.state().store.read([](const AppData& d) { return d; });
    }
    double widget_stock() { return books().products.at(0).current_stock; }

    TestServer server_;
};

TEST_F(StaleCopy, ACopyLoadedBeforeACancelCannotIssueTheInvoiceAgain) {
    const Document issued = saved("/api/documents", document("sale_invoice", {item("Widget", 3)}));
    EXPECT_EQ(issued.revision, 1u);
    EXPECT_EQ(widget_stock(), 7);

    // Tab A keeps `issued`; tab B cancels the same invoice.
    Document cancel = issued;
    cancel.status = "Cancelled";
    const Document cancelled = saved("/api/documents", cancel);
    EXPECT_EQ(cancelled.revision, 2u);
    EXPECT_EQ(widget_stock(), 10);

    const AppData before = books();
    const std::size_t ledger_before = before.stock_adjustments.size();
    Document stale = issued;
    stale.notes = "edited in the old tab";
    const HttpReply refused = post("/api/documents", to_json(stale));
    EXPECT_EQ(refused.status, 409);
    const std::string message = json::parse(refused.body).at("error");
    EXPECT_TRUE(std::regex_match(message, std::regex(R"(This Sale Invoice was changed since you opened it )"
                                                     R"(\(cancelled at \d\d:\d\d\)\. Reload it to see the change\.)")))
        << message;
    const AppData after = books();
    EXPECT_EQ(after.documents.at(0).status, "Cancelled");
    EXPECT_EQ(after.documents.at(0).notes, "");
    EXPECT_EQ(after.documents.at(0).revision, 2u);
    EXPECT_EQ(widget_stock(), 10) << "the stock stays returned";
    EXPECT_EQ(after.stock_adjustments.size(), ledger_before);
    EXPECT_EQ(after.number_series.at(0).next, before.number_series.at(0).next);

    // Reloaded, the same edit is a fresh one.
    const json reloaded = json::parse(server_.request("GET", "/api/documents/" + issued.id).body);
    EXPECT_EQ(reloaded.at("revision"), 2);
    Document fresh = read_json<Document>(reloaded.dump());
    fresh.status = "Issued";
    const Document reissued = saved("/api/documents", fresh);
    EXPECT_EQ(reissued.revision, 3u);
    EXPECT_EQ(widget_stock(), 7);
}

TEST_F(StaleCopy, AStaleEditOfAnyDocumentIsRefusedAndTheFreshOneTaken) {
    const Document quote = saved("/api/documents", document("quotation", {item("Widget", 1)}, "Draft"));
    Document first = quote;
    first.notes = "first";
    const Document after_first = saved("/api/documents", first);
    Document second = quote;  // from the copy before the first edit
    second.notes = "second";
    const HttpReply refused = post("/api/documents", to_json(second));
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(json::parse(refused.body)
                  .at("error")
                  .get<std::string>()
                  .rfind("This Quotation was changed since you opened it (saved again at ", 0),
              0u)
        << refused.body;
    EXPECT_EQ(books().documents.at(0).notes, "first");
    second.revision = after_first.revision;
    EXPECT_EQ(saved("/api/documents", second).notes, "second");
}

TEST_F(StaleCopy, AStalePartyProductTransporterOrCompanyIsRefusedUnchanged) {
    Party party = record_defaults<Party>();
    party.name = "Asha Traders";
    Product widget = product("", "Bolt", 5);
    Transporter truck = record_defaults<Transporter>();
    truck.name = "Road Lines";
    Profile company = books().profile;
    company.id = "";
    company.company_name = "Second Co";
    company.invoice_prefix = "SC-";
    // Saved once and edited from that copy: the first copy is the stale one.
    auto twice = [&](const std::string& path, auto record) {
        auto first = saved(path, record);
        EXPECT_EQ(first.revision, 1u);
        EXPECT_EQ(saved(path, first).revision, 2u);
        return first;
    };
    const Party customer_old = twice("/api/customers", party);
    const Party supplier_old = twice("/api/suppliers", party);
    const Product product_old = twice("/api/products", widget);
    const Transporter truck_old = twice("/api/transporters", truck);
    const Profile company_old = twice("/api/companies", company);
    // The working profile as the page loaded it, then saved once more meanwhile.
    ASSERT_EQ(post("/api/profile", to_json(books().profile)).status, 200);
    const Profile profile_old = books().profile;
    ASSERT_EQ(profile_old.revision, 1u);
    ASSERT_EQ(post("/api/profile", to_json(profile_old)).status, 200);
    const struct {
        std::string path, body, noun;
    } stale[] = {
        {"/api/customers", to_json(customer_old), "customer"}, {"/api/suppliers", to_json(supplier_old), "supplier"},
        {"/api/products", to_json(product_old), "product"},    {"/api/transporters", to_json(truck_old), "transporter"},
        {"/api/companies", to_json(company_old), "company"},   {"/api/profile", to_json(profile_old), "company"},
    };
    const std::string before = to_json(books());
    for (const auto& c : stale) {
        SCOPED_TRACE(c.path);
        const HttpReply r = post(c.path, c.body);
        EXPECT_EQ(r.status, 409) << r.body;
        EXPECT_EQ(json::parse(r.body).at("error"),
                  "This " + c.noun + " was changed since you opened it. Reload it to see the change.");
    }
    EXPECT_EQ(to_json(books()), before);
}

TEST_F(StaleCopy, ClientsThatNameNoRevisionKeepSavingPartiesAndProducts) {
    Party party = record_defaults<Party>();
    party.name = "Asha Traders";
    Party stored = saved("/api/customers", party);
    stored.phone = "98200 00000";
    stored = saved("/api/customers", stored);
    ASSERT_EQ(stored.revision, 2u);
    // An older page sends no revision at all: its fields replace the record, as before.
    json older = json::parse(to_json(stored));
    older.erase("revision");
    older["name"] = "Asha Traders Pvt Ltd";
    const HttpReply r = post("/api/customers", older.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(books().customers.at(0).name, "Asha Traders Pvt Ltd");
    EXPECT_EQ(books().customers.at(0).phone, "98200 00000");
    EXPECT_EQ(books().customers.at(0).revision, 3u);

    Product bolt = saved("/api/products", product("", "Bolt", 5));
    json older_product = json::parse(to_json(bolt));
    older_product.erase("revision");
    older_product["price"] = 12.5;
    EXPECT_EQ(post("/api/products", older_product.dump()).status, 200);
    EXPECT_EQ(books().products.at(1).price, 12.5);
}

TEST_F(StaleCopy, ClientsThatNameNoRevisionChangeNoTaxDocumentsStatus) {
    const Document issued = saved("/api/documents", document("sale_invoice", {item("Widget", 3)}));
    json older = json::parse(to_json(issued));
    older.erase("revision");
    older["status"] = "Cancelled";
    const std::string before = to_json(books());
    const HttpReply refused = post("/api/documents", older.dump());
    EXPECT_EQ(refused.status, 400) << refused.body;
    EXPECT_EQ(json::parse(refused.body).at("error"),
              "This Sale Invoice is Issued and the save does not say which version of it was opened (its revision), "
              "so it cannot be cancelled this way. Reload the Sale Invoice and save it again.");
    EXPECT_EQ(to_json(books()), before);
    EXPECT_EQ(widget_stock(), 7);

    // Its other fields still save, and a quotation's status changes as before.
    older["status"] = "Issued";
    older["notes"] = "from an older page";
    EXPECT_EQ(post("/api/documents", older.dump()).status, 200);
    EXPECT_EQ(books().documents.at(0).notes, "from an older page");
    json quote = json::parse(to_json(saved("/api/documents", document("quotation", {item("Widget", 1)}))));
    quote.erase("revision");
    quote["status"] = "Cancelled";
    EXPECT_EQ(post("/api/documents", quote.dump()).status, 200);
}

}  // namespace
}  // namespace cq::test

namespace cq::test {
namespace {

// Recording the e-way bill changes the stored invoice: a copy opened before
// it is stale, one opened after it saves.
TEST_F(StaleCopy, RecordingAnEwayBillMakesTheCopyOpenedBeforeItStale) {
    const Document issued = saved("/api/documents", document("sale_invoice", {item("Widget", 3)}));
    const HttpReply recorded =
        post("/api/documents/" + issued.id + "/eway-bill",
             R"({"answer":"E-Way Bill No: 381001234567 Generated Date: 02/01/2026 10:00:00 AM"})");
    ASSERT_EQ(recorded.status, 200) << recorded.body;
    EXPECT_EQ(books().documents.at(0).revision, 2u);
    EXPECT_EQ(books().documents.at(0).eway_bill.number, "381001234567");

    Document stale = issued;
    stale.notes = "from the copy opened before";
    EXPECT_EQ(post("/api/documents", to_json(stale)).status, 409);
    EXPECT_EQ(books().documents.at(0).notes, "");
    Document fresh = books().documents.at(0);
    fresh.notes = "from the copy opened after";
    EXPECT_EQ(saved("/api/documents", fresh).eway_bill.number, "381001234567");
}

}  // namespace
}  // namespace cq::test
