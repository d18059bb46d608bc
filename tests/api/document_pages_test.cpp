// GET /api/documents with paging parameters: one page of the active company's
// document summaries with the count and totals of the filtered set; without
// them the answer stays the full list.
#include <gtest/gtest.h>

#include "api/document_fixtures.hpp"
#include "api/document_handlers.hpp"
#include "api/handler_fixture.hpp"
#include "api/query_params.hpp"

namespace cq {
namespace {

using test::Json;

class DocumentPages : public test::HandlerTest {
protected:
    void SetUp() override {
        state.store.write([](AppData& d) {
            auto add = [&](std::string id, std::string date, std::string name, double grand, std::string status,
                           std::string company) {
                Document doc = test::document("sale_invoice", {}, std::move(status));
                doc.id = id;
                doc.invoice_number = "INV-" + id;
                doc.date = std::move(date);
                doc.customer_name = std::move(name);
                doc.grand_total = grand;
                doc.company_id = std::move(company);
                d.documents.push_back(doc);
            };
            add("1", "2026-04-01", "Asha Traders", 100, "Issued", "");
            add("2", "2026-04-03", "Ravi & Sons", 250.5, "Issued", "comp-1");
            add("3", "2026-04-02", "asha stores", 40, "Cancelled", "comp-1");
            add("4", "2026-04-05", "Elsewhere Ltd", 999, "Issued", "comp-other");
            add("5", "2026-03-30", "Draft Buyer", 70, "Draft", "");
        });
    }

    Json page(const std::string& query) { return ok(handle_list_documents, "GET", "/api/documents?" + query); }
    static std::vector<std::string> ids(const Json& answer) {
        std::vector<std::string> out;
        for (const Json& item : answer["items"]) out.push_back(item["id"]);
        return out;
    }
};

TEST_F(DocumentPages, WithoutLimitTheAnswerIsTheActiveCompanysWholeList) {
    for (const char* target : {"/api/documents", "/api/documents?type=sale_invoice", "/api/documents?q=asha"}) {
        const Json answer = ok(handle_list_documents, "GET", target);
        ASSERT_TRUE(answer.is_array()) << target;
        EXPECT_EQ(answer.size(), 4u) << target << ": every document of the active company";
        EXPECT_TRUE(answer[0].contains("items")) << "full documents, lines included";
    }
}

TEST_F(DocumentPages, PagesFiltersAndTotals) {
    struct Case {
        const char* query;
        std::vector<std::string> ids;
        int total;
        double grand_total;
    };
    const Case cases[] = {
        {"limit=10", {"2", "3", "1", "5"}, 4, 350.5},  // newest first, the other company left out
        {"limit=2&offset=1&sort=oldest", {"1", "3"}, 4, 350.5},
        {"limit=0", {}, 4, 350.5},
        {"limit=10&q=ASHA", {"3", "1"}, 2, 100},
        {"limit=10&q=ravi+%26+sons", {"2"}, 1, 250.5},  // decoded: "ravi & sons"
        {"limit=10&q=inv-1", {"1"}, 1, 100},
        {"limit=10&status=Cancelled", {"3"}, 1, 0},  // cancelled and drafts add nothing to the totals
        {"limit=10&status=Draft", {"5"}, 1, 0},
        {"limit=10&from=2026-04-02&to=2026-04-03", {"2", "3"}, 2, 250.5},
        {"limit=10&type=purchase_invoice", {}, 0, 0},
    };
    for (const Case& c : cases) {
        const Json answer = page(c.query);
        EXPECT_EQ(ids(answer), c.ids) << c.query;
        EXPECT_EQ(answer["total"], c.total) << c.query;
        EXPECT_DOUBLE_EQ(answer["totals"]["grand_total"].get<double>(), c.grand_total) << c.query;
    }
    const Json one = page("limit=1");
    EXPECT_FALSE(one["items"][0].contains("items")) << "summaries carry no lines";
    EXPECT_EQ(one["items"][0]["customer_name"], "Ravi & Sons");
}

TEST_F(DocumentPages, AnswersTheNewestStateAfterSavesAndDeletes) {
    // A quotation: an issued tax document would be cancelled, not deleted.
    Document doc = test::document("quotation", {test::item("Pen", 2)});
    doc.date = "2026-06-01";
    doc.customer_name = "Fresh Buyer";
    const Json saved = ok(handle_save_document, "POST", "/api/documents", to_json(doc));
    Json first = page("limit=1");
    EXPECT_EQ(first["total"], 5);
    EXPECT_EQ(first["items"][0]["id"], saved["id"]);
    EXPECT_EQ(first["items"][0]["grand_total"], saved["grand_total"]);

    ok(handle_delete_document, "DELETE", "/api/documents/" + saved["id"].get<std::string>());
    first = page("limit=1");
    EXPECT_EQ(first["total"], 4);
    EXPECT_EQ(first["items"][0]["id"], "2");
}

TEST_F(DocumentPages, RefusesParametersItCannotRead) {
    for (const char* query : {"limit=", "limit=-1", "limit=1001", "limit=ten", "limit=5&offset=x",
                              "limit=5&sort=random", "limit=5&from=2026-4-1", "limit=5&to=yesterday"}) {
        const Response r = call(handle_list_documents, "GET", std::string("/api/documents?") + query);
        EXPECT_EQ(r.status, 400) << query << ": " << r.body;
    }
}

TEST(QueryParam, DecodesNamedParts) {
    struct Case {
        const char* query;
        const char* name;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"a=1&b=2", "b", "2"},
        {"a=1&a=2", "a", "1"},
        {"q=r%C3%A9a+x%2B", "q",
         "r\xC3\xA9"
         "a x+"},
        {"flag&x=1", "flag", ""},
        {"qq=1", "q", std::nullopt},
        {"", "q", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(query_param(c.query, c.name), c.value) << c.query;
    // A stray percent sign or bytes that are not UTF-8 are refused, never guessed at.
    for (const char* bad : {"q=100%", "q=%zz", "q=%FF"}) {
        try {
            (void)query_param(bad, "q");
            ADD_FAILURE() << bad << " was taken";
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind, FailureKind::refused) << bad;
        }
    }
}

}  // namespace
}  // namespace cq
