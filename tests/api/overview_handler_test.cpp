#include "api/overview_handler.hpp"
#include "handler_fixture.hpp"

namespace cq::test {
namespace {

Document doc(const std::string& id, const std::string& type, const std::string& status, double grand_total,
             double total_tax) {
    Document d = record_defaults<Document>();
    d.id = id;
    d.doc_type = type;
    d.invoice_number = "N-" + id;
    d.date = "2026-03-05";
    d.customer_name = "Party " + id;
    d.status = status;
    d.grand_total = grand_total;
    d.total_tax = total_tax;
    return d;
}

template <class R>
R named(const std::string& id, bool synced) {
    R r = record_defaults<R>();
    r.id = id;
    if constexpr (requires { r.synced; }) r.synced = synced;
    return r;
}

class OverviewTest : public HandlerTest {
protected:
    Json overview() { return ok(handle_overview, "GET", "/api/overview"); }
};

TEST_F(OverviewTest, EmptyStoreWithoutCompanies) {
    state.store.write([](AppData& d) {
        d.companies.clear();
        d.active_company_id.clear();
        d.profile = record_defaults<Profile>();
    });
    EXPECT_EQ(call(handle_overview, "GET", "/api/overview").body,
              R"({"total_companies":1,"total_invoices":0,"total_customers":0,"total_transporters":0,)"
              R"("total_revenue":0.0,"total_tax_collected":0.0,)"
              R"("missing_fields":["Company Name","GSTIN","Business Address","Bank Account"],)"
              R"("recent_invoices":[],"pending_sync_count":0,"user_email":"","is_online":true,)"
              R"("last_synced_at":null})");
}

TEST_F(OverviewTest, FiguresOfASmallStore) {
    state.store.write([](AppData& d) {
        d.profile.company_name = " ";  // blanks count as filled
        d.profile.business_address = "Pune";
        d.companies.push_back(named<Profile>("comp-2", false));  // companies are never pending
        Document pushed = doc("d1", "sale_invoice", "Issued", 100.005, 0.004);
        pushed.synced = true;
        d.documents = {pushed, doc("d2", "purchase_invoice", "Issued", 0.001, 0.002),
                       doc("d3", "sale_invoice", "Cancelled", 1000, 180), doc("d4", "quotation", "cancelled", 50, 9)};
        d.customers = {named<Customer>("c1", true), named<Customer>("c2", false)};
        d.suppliers = {named<Supplier>("s1", false)};
        d.products = {named<Product>("p1", false)};
        d.transporters = {named<Transporter>("t1", false)};
        d.user_account.email = "owner@example.in";
        d.user_account.last_synced_at = "2026-03-05T08:00:00+00:00";
    });
    const std::string body = call(handle_overview, "GET", "/api/overview").body;
    const Json o = Json::parse(body);
    EXPECT_EQ(o["total_companies"], 2);
    EXPECT_EQ(o["total_invoices"], 2);  // the sale invoices, the cancelled one too; not the bill or quotation
    EXPECT_EQ(o["total_customers"], 2);
    EXPECT_EQ(o["total_transporters"], 1);
    // Rounded once, after summing: per-document rounding would give 150.0 and 9.0.
    EXPECT_EQ(o["total_revenue"], 150.01);
    EXPECT_EQ(o["total_tax_collected"], 9.01);
    EXPECT_EQ(o["missing_fields"], Json::parse(R"(["GSTIN","Bank Account"])"));
    EXPECT_EQ(o["pending_sync_count"], 3 + 1 + 1 + 1);
    EXPECT_EQ(o["user_email"], "owner@example.in");
    EXPECT_EQ(o["is_online"], true);
    EXPECT_EQ(o["last_synced_at"], "2026-03-05T08:00:00+00:00");

    const Json recent = o["recent_invoices"];
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[1]["status"], "Cancelled");
    // Entries keep this key order; the oldest document comes last.
    const std::string oldest = R"({"id":"d1","invoice_number":"N-d1","doc_type":"sale_invoice","date":"2026-03-05",)"
                               R"("customer_name":"Party d1","grand_total":100.005,"status":"Issued","synced":true}])";
    EXPECT_NE(body.find(oldest), std::string::npos) << body;
}

TEST_F(OverviewTest, RoundsTheSumsNotEachDocument) {
    struct Case {
        std::vector<double> amounts;
        double expected;
    };
    const Case cases[] = {
        {{100.005, 0.001}, 100.01},
        {{0.004, 0.004, 0.004}, 0.01},  // each document alone would round to 0
        {{1.0049, 1.0049}, 2.01},       // each alone to 1.0, together 2.0
        {{-0.005}, -0.01},              // halves away from zero
        {{}, 0.0},
        // Figures stored before amounts were bounded count at ₹10^13 each:
        // the sums stay finite and the answer is written.
        {{1e308, 1e308, 1e308}, 3e13},
        {{1e13, 5e14, -1e300}, 1e13},
    };
    for (const Case& c : cases) {
        state.store.write([&](AppData& d) {
            d.documents.clear();
            for (double a : c.amounts) d.documents.push_back(doc("d", "sale_invoice", "Issued", a, a));
        });
        const Json o = overview();
        EXPECT_EQ(o["total_revenue"], c.expected) << c.amounts.size();
        EXPECT_EQ(o["total_tax_collected"], c.expected) << c.amounts.size();
    }
}

TEST_F(OverviewTest, RecentHoldsTheTenNewestNewestFirst) {
    state.store.write([](AppData& d) {
        for (int i = 1; i <= 12; ++i) d.documents.push_back(doc(std::to_string(i), "sale_invoice", "Issued", i, 0));
        d.documents[0].date = "2030-01-01";  // an edit keeps its place, whatever the date
    });
    const Json recent = overview()["recent_invoices"];
    ASSERT_EQ(recent.size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(recent[k]["id"], std::to_string(12 - k));
}

TEST_F(OverviewTest, BrokenLockAnswersTheOfflinePlaceholder) {
    state.store.write([](AppData& d) { d.documents.push_back(doc("d1", "sale_invoice", "Issued", 5, 1)); });
    state.store.mark_poisoned();
    const Response r = call(handle_overview, "GET", "/api/overview");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body,
              std::string(R"({"total_companies":1,"total_invoices":0,"total_customers":0,"total_transporters":0,)"
                          R"("total_revenue":0.0,"total_tax_collected":0.0,"missing_fields":[],)"
                          R"("recent_invoices":[],"pending_sync_count":0,"user_email":")") +
                  kOfflineEmail + R"(","is_online":false,"last_synced_at":null})");
}

}  // namespace
}  // namespace cq::test
