// The document endpoints through the real server and route table.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "api/document_fixtures.hpp"
#include "api/test_server.hpp"

namespace cq::test {
namespace {

using nlohmann::json;

TEST(DocumentRoutes, RoundTripThroughTheServer) {
    TestServer server;
    server.state().store.write([](AppData& d) { d.products = {product("prod-1", "widget", 10)}; });
    const std::string body = to_json(document("sale_invoice", {item("Widget", 3)}));

    HttpReply calc = server.request("POST", "/api/calculate", body);
    EXPECT_EQ(calc.status, 200);
    EXPECT_EQ(json::parse(calc.body)["grand_total"], 354.0);
    EXPECT_EQ(server.request("GET", "/api/documents").body, "[]");

    HttpReply preview = server.request("GET", "/api/next-invoice-number?type=sale_invoice");
    EXPECT_EQ(preview.status, 200);
    EXPECT_EQ(preview.body, R"({"next_invoice_number":"INV-0001"})");
    EXPECT_EQ(preview.header("Content-Type"), "application/json; charset=utf-8");

    HttpReply saved = server.request("POST", "/api/documents", body);
    ASSERT_EQ(saved.status, 200) << saved.body;
    const Document doc = read_json<Document>(saved.body);
    EXPECT_EQ(doc.invoice_number, "INV-0001");
    EXPECT_EQ(server.state().store.read([](const AppData& d) { return d.products[0].current_stock; }), 7);

    HttpReply one = server.request("GET", "/api/documents/" + doc.id);
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(one.body, saved.body);
    EXPECT_EQ(json::parse(server.request("GET", "/api/documents?type=sale_invoice").body).size(), 1u);
    EXPECT_EQ(server.request("GET", "/api/documents?type=quotation").body, "[]");

    // An issued invoice is cancelled, never erased: the delete is refused and
    // the invoice and its stock stay.
    HttpReply del = server.request("DELETE", "/api/documents/" + doc.id);
    EXPECT_EQ(del.status, 409);
    EXPECT_EQ(del.body, R"({"error":"An issued document cannot become a draft: cancel it instead"})");
    EXPECT_EQ(server.request("GET", "/api/documents/" + doc.id).body, saved.body);
    EXPECT_EQ(server.state().store.read([](const AppData& d) { return d.products[0].current_stock; }), 7);
    HttpReply gone = server.request("GET", "/api/documents/doc-404");
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.body, R"({"error":"Document not found"})");

    json missing = json::parse(body);
    missing.erase("reverse_charge");
    HttpReply refused = server.request("POST", "/api/documents", missing.dump());
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("missing field `reverse_charge`"), std::string::npos) << refused.body;
}

TEST(DocumentRoutes, ConcurrentSavesAllReachTheFile) {
    TestServer server;
    constexpr int kClients = 20;
    const std::string body = to_json(document("quotation", {item("Anything", 1)}));
    std::vector<int> statuses(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] { statuses[i] = server.request("POST", "/api/documents", body).status; });
    for (std::thread& t : clients) t.join();
    for (int s : statuses) EXPECT_EQ(s, 200);

    const AppData on_disk = read_json<AppData>(read_file(server.state().store.file()));
    std::set<std::string> numbers;
    for (const Document& d : on_disk.documents) numbers.insert(d.invoice_number);
    EXPECT_EQ(on_disk.documents.size(), std::size_t{kClients});
    EXPECT_EQ(numbers.size(), std::size_t{kClients});
    // The quotation series stands after the last number it gave.
    ASSERT_EQ(on_disk.number_series.size(), 1u);
    EXPECT_EQ(on_disk.number_series[0].doc_type, "quotation");
    EXPECT_EQ(on_disk.number_series[0].next, kClients + 1u);
}

}  // namespace
}  // namespace cq::test
