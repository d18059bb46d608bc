// Sixteen clients at once, mixing document saves, stock adjustments and
// master-data changes; afterwards the ledger, the numbering and the file must
// all agree with what was answered.
#include <gtest/gtest.h>

#include <optional>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>

#include "api/test_server.hpp"

using namespace cq;
using namespace cq::test;
using json = nlohmann::json;

namespace {

constexpr int kClients = 16;
// Few products for sixteen clients, so that many requests change the same stock at the same time.
constexpr int kProducts = 6;
constexpr double kStartStock = 1000;

// Names both the products in the store and the invoice lines, and so ties a line to the stock it
// moves.
std::string product_name(int i) { return "Item " + std::to_string(i); }

// Builds one to three lines, about one invoice in three being a purchase. The number is left empty
// for the server to assign, which the check for unique numbers relies on. Products are drawn
// independently, so two lines may name the same one.
json invoice(std::mt19937& rng) {
    json doc = json::parse(document_json("", ""));
    doc["invoice_number"] = "";
    doc["doc_type"] = rng() % 3 == 0 ? "purchase_invoice" : "sale_invoice";
    doc["status"] = "Issued";
    json line = doc["items"][0];
    doc["items"] = json::array();
    const int lines = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < lines; ++i) {
        line["id"] = "item-" + std::to_string(i);
        line["description"] = product_name(static_cast<int>(rng() % kProducts));
        line["qty"] = 1 + static_cast<int>(rng() % 5);
        doc["items"].push_back(line);
    }
    return doc;
}

// With an empty id this creates a customer; with the id of an earlier answer it changes that
// customer.
json party(const std::string& id, const std::string& name) {
    return {{"id", id},      {"name", name},           {"gstin", ""},       {"pan", ""}, {"email", ""}, {"phone", ""},
            {"address", ""}, {"state_name", "Kerala"}, {"state_code", "32"}};
}

// What the clients were told, gathered for the checks at the end.
struct Answered {
    // Guards the members below while the clients run. After the joins the test reads them without
    // it.
    std::mutex mutex;
    int ledger_moves = 0;  // adjustments plus products moved by invoices
    std::set<std::string> document_ids;
    std::vector<std::string> failures;

    // Takes the mutex itself, so a caller must not hold it already. Ten messages are kept, enough
    // to see what went wrong.
    void fail(const std::string& what) {
        std::lock_guard lock(mutex);
        if (failures.size() < 10) failures.push_back(what);
    }
};

// Sends random requests until the shared deadline. The seed depends only on n, so a client draws
// the same sequence in each run, but how far it gets and how the clients interleave varies.
void client(int port, int n, std::chrono::steady_clock::time_point until, const std::vector<std::string>& product_ids,
            Answered& answered) {
    std::mt19937 rng(1000u + static_cast<unsigned>(n));
    // A kept-alive connection is closed by the server after its request
    // allowance ("Connection: close"); a new one is opened as a browser would.
    std::optional<Connection> conn;
    auto request = [&](const std::string& method, const std::string& target, const std::string& body = "") {
        if (!conn) conn.emplace(port);
        HttpReply reply = conn->request(method, target, body);
        if (reply.header("Connection").value_or("") == "close") conn.reset();
        return reply;
    };
    std::vector<std::string> my_customers;
    // Gives a null value after any status but 200. Callers then count nothing, so the totals cover
    // only what the server confirmed.
    auto post = [&](const std::string& target, const json& body) {
        const HttpReply reply = request("POST", target, body.dump());
        if (reply.status != 200)
            answered.fail(target + " answered " + std::to_string(reply.status) + ": " + reply.body);
        return reply.status == 200 ? json::parse(reply.body) : json();
    };
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        // Of ten picks, four save an invoice, three adjust stock, one creates a customer, one
        // renames one and one reads or deletes. Until the client has a customer, the last two also
        // create one, so the remainder by my_customers.size() never divides by zero.
        const unsigned pick = rng() % 10;
        if (pick < 4) {
            const json doc = invoice(rng);
            const json saved = post("/api/documents", doc);
            if (saved.is_null()) continue;
            // Locked only after the answer has arrived; holding it during the request would make
            // the clients take turns.
            std::lock_guard lock(answered.mutex);
            answered.document_ids.insert(saved["id"].get<std::string>());
            // One ledger entry per product moved: lines of one product make one.
            std::set<std::string> products;
            for (const auto& line : doc["items"]) products.insert(line["description"].get<std::string>());
            // Lines for Item 2, Item 2 and Item 5 add 2 here, not 3.
            answered.ledger_moves += static_cast<int>(products.size());
        } else if (pick < 7) {
            // Ranges from -10 to 10. A change of 0 is possible and is expected to make a ledger
            // entry like any other.
            const int qty = static_cast<int>(rng() % 21) - 10;
            const json body = {{"product_id", product_ids[rng() % product_ids.size()]},
                               {"qty_change", qty},
                               {"reason", "count " + std::to_string(n)}};
            if (post("/api/inventory/adjust", body).is_null()) continue;
            std::lock_guard lock(answered.mutex);
            ++answered.ledger_moves;
        } else if (pick < 8 || my_customers.empty()) {
            const json saved = post("/api/customers", party("", "C" + std::to_string(n) + "-" + std::to_string(i)));
            if (!saved.is_null()) my_customers.push_back(saved["id"]);
        } else if (pick < 9) {
            post("/api/customers", party(my_customers[rng() % my_customers.size()], "renamed"));
        } else {
            const bool read = rng() % 2;
            const HttpReply reply =
                read ? request("GET", "/api/overview") : request("DELETE", "/api/transporters/tr-none");
            if (reply.status != 200) answered.fail("read or delete answered " + std::to_string(reply.status));
        }
    }
}

}  // namespace

TEST(Concurrency, SixteenClientsLeaveLedgerNumberingAndFileInAgreement) {
    TestServer server;
    std::vector<std::string> product_ids;
    server.state().store.write([&](AppData& d) {
        for (int i = 0; i < kProducts; ++i) {
            Product p = read_json<Product>(kProductJson);
            p.id = "prod-50" + std::to_string(i);
            p.name = product_name(i);
            p.current_stock = kStartStock;
            d.products.push_back(p);
            product_ids.push_back(p.id);
        }
    });
    ASSERT_EQ(server.state().store.save(), std::nullopt);

    Answered answered;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::vector<std::thread> clients;
    // The thread takes n by value, because the loop goes on changing it; the rest is shared by
    // reference and outlives the joins.
    for (int n = 0; n < kClients; ++n)
        clients.emplace_back([&, n] {
            // An exception that left the thread function would end the whole process, so it is
            // recorded as a failure instead.
            try {
                client(server.port(), n, until, product_ids, answered);
            } catch (const std::exception& e) {
                answered.fail(std::string("client stopped: ") + e.what());
            }
        });
    for (auto& t : clients) t.join();
    EXPECT_TRUE(answered.failures.empty()) << answered.failures.front();

    // One copy taken after all clients have finished, so the checks below look at the same state.
    const AppData store = server.state().store.read([](const AppData& d) { return d; });

    // Every ledger entry continues its product's previous stock, and the last one
    // is the product's stock now.
    EXPECT_EQ(static_cast<int>(store.stock_adjustments.size()), answered.ledger_moves);
    std::map<std::string, double> stock;
    for (const auto& id : product_ids) stock[id] = kStartStock;
    // The newest entry is stored first, so walking backwards replays the changes in the order they
    // were made. From 1000, a change of -4 must record 996 and a following +3 must record 999; an
    // update lost between two clients breaks this chain. All quantities are whole numbers, so the
    // doubles compare exactly.
    for (auto e = store.stock_adjustments.rbegin(); e != store.stock_adjustments.rend(); ++e) {
        ASSERT_TRUE(stock.count(e->product_id)) << e->product_id;
        stock[e->product_id] += e->qty_change;
        EXPECT_EQ(e->remaining_stock, stock[e->product_id]) << e->id << " " << e->reason;
    }
    for (const Product& p : store.products) EXPECT_EQ(p.current_stock, stock[p.id]) << p.name;

    // Every answered document is there once, with a number of its own.
    std::set<std::string> numbers, ids;
    for (const Document& d : store.documents) {
        EXPECT_TRUE(numbers.insert(d.invoice_number).second) << "number used twice: " << d.invoice_number;
        ids.insert(d.id);
    }
    EXPECT_EQ(ids, answered.document_ids);
    // The sets above would hide a document stored twice under one id; the plain count does not.
    EXPECT_EQ(store.documents.size(), answered.document_ids.size());

    // The file holds exactly the store, as the backup shows it.
    const std::string file = read_file(server.state().store.file());
    // Nothing is saved after the clients stop, so their changes must already be in the file.
    EXPECT_EQ(file, server.state().store.file_text());
    EXPECT_EQ(server.request("GET", "/api/backup").body, file);
}
