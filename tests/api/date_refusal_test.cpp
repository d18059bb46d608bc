// Every route that takes a date takes the same days: a day the calendar does
// not have is refused with 400 and a message naming the parameter, wherever
// it is sent, and a real day (a leap day of a leap year too) is taken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/document_fixtures.hpp"
#include "api/test_server.hpp"
#include "store/json_write.hpp"

namespace cq::test {
namespace {

using Json = nlohmann::json;

struct DateRoute {
    const char* method;
    const char* target;   // "{}" stands for the date
    const char* message;  // what a refusal starts with
};

const DateRoute kRoutes[] = {
    {"GET", "/api/outstanding?as_of={}", "as_of must be a date"},
    {"GET", "/api/ledger?name=Asha%20Traders&from={}", "from must be a date"},
    {"GET", "/api/ledger?name=Asha%20Traders&to={}", "to must be a date"},
    {"GET", "/api/reports/gstr1?from={}&to=2026-12-31", "from must be a date"},
    {"GET", "/api/reports/gstr1?from=2020-01-01&to={}", "to must be a date"},
    {"GET", "/api/reports/daybook?date={}", "date must be a date"},
    {"GET", "/api/documents?limit=10&from={}", "from must be a date"},
    {"GET", "/api/export/daybook.csv?date={}", "date must be a date"},
    {"GET", "/api/export/documents.csv?to={}", "to must be a date"},
    {"POST", "/api/documents", "date must be a calendar date"},
};

// The target with the date in place; a POST sends the date in its body.
std::string with_date(std::string text, const std::string& date) {
    if (const std::size_t at = text.find("{}"); at != std::string::npos) text.replace(at, 2, date);
    return text;
}

HttpReply send(TestServer& server, const DateRoute& route, const std::string& date) {
    if (std::string_view(route.method) == "POST") {
        Document d = document("sale_invoice", {item("Widget", 1)});
        d.date = date;
        return server.request("POST", route.target, to_json(d));
    }
    return server.request(route.method, with_date(route.target, date));
}

TEST(DateRefusal, EveryRouteRefusesTheSameDays) {
    TestServer server;
    for (const char* date :
         {"2025-02-30", "2025-02-29", "2025-04-31", "0000-01-01", "2025-13-01", "2025-2-28", "28-02-2025"}) {
        for (const DateRoute& route : kRoutes) {
            const HttpReply r = send(server, route, date);
            const std::string where = std::string(route.method) + " " + with_date(route.target, date);
            ASSERT_EQ(r.status, 400) << where << ": " << r.body;
            const std::string error = Json::parse(r.body).value("error", "");
            EXPECT_TRUE(error.starts_with(route.message)) << where << ": " << error;
        }
    }
    for (const char* date : {"2024-02-29", "2025-02-28", "2025-04-30"}) {
        for (const DateRoute& route : kRoutes) {
            const HttpReply r = send(server, route, date);
            EXPECT_EQ(r.status, 200) << route.method << " " << with_date(route.target, date) << ": " << r.body;
        }
    }
}

// The case that once answered 200: the outstanding list as of a day February
// does not have.
TEST(DateRefusal, OutstandingAsOfTheThirtiethOfFebruary) {
    TestServer server;
    const HttpReply r = server.request("GET", "/api/outstanding?as_of=2025-02-30");
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(Json::parse(r.body), Json({{"error", "as_of must be a date YYYY-MM-DD"}}));
}

}  // namespace
}  // namespace cq::test
