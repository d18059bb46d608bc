// The journal through the program's own starts: saves answered, the program
// killed before it folded them, the store file or the journal then damaged
// or edited, and the program started again. What could not be replayed on
// the store file is kept aside whole, announced in the store status, never
// overwritten, and (when its saves still fit) replayed on request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>

#include "api/test_server.hpp"
#include "store/journal_file.hpp"
#include "support/program.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

std::string customer_body(const std::string& name, const std::string& id = "") {
    return R"({"id":")" + id + R"(","name":")" + name +
           R"(","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""})";
}

struct Folders {
    TempDir tmp;
    fs::path roam = tmp.path / "roam", local = tmp.path / "local";
    fs::path data_dir = roam / "Copperquill";
    fs::path store_file = data_dir / "data.json", journal = data_dir / "data.journal";
    std::unique_ptr<Program> program;
    int port = -1;

    void start() {
        program = std::make_unique<Program>(std::vector<std::string>{"--headless", "--port", "0"}, roam, local);
        port = headless_port(program->first_line());
        ASSERT_GT(port, 0) << "the program did not start";
    }
    HttpReply request(const std::string& method, const std::string& target, const std::string& body = {}) {
        return Connection(port).request(method, target, body);
    }
    Json status() { return Json::parse(request("GET", "/api/store/status").body); }
    std::vector<std::string> customers() {
        std::vector<std::string> names;
        for (const Json& c : Json::parse(request("GET", "/api/customers").body)) names.push_back(c["name"]);
        return names;
    }
};

// Five saves answered after the day's first (whose fold wrote the store file
// whole): four customers added, the first renamed. Then the program is killed.
void a_day_of_saves(Folders& f) {
    f.start();
    const Json first = Json::parse(f.request("POST", "/api/customers", customer_body("Asha")).body);
    ASSERT_TRUE(wait_for_fold_done(f.journal));
    for (const char* name : {"Bharat", "Chetan", "Deepa", "Esha"})
        ASSERT_EQ(f.request("POST", "/api/customers", customer_body(name)).status, 200);
    ASSERT_EQ(f.request("POST", "/api/customers", customer_body("Asha K", first["id"])).status, 200);
    f.program->kill_now();
    ASSERT_GT(fs::file_size(f.journal), kJournalHeaderSize);
}

const std::vector<std::string> kEveryName = {"Asha K", "Bharat", "Chetan", "Deepa", "Esha"};

}  // namespace

TEST(JournalAtStart, AStoreFileEditedUnderTheJournalKeepsItAsideAndOffersItsSaves) {
    struct Case {
        std::string name;
        std::function<std::string(std::string)> edit;
        bool replayable;
        std::vector<std::string> after_replay;  // the customers then (refused: as the edited file has them)
    };
    const std::vector<Case> cases = {
        {"re-indented", [](std::string t) { return Json::parse(t).dump(4); }, true, kEveryName},
        {"one letter changed", [](std::string t) { return t.replace(t.find("\"Asha\""), 6, "\"Asna\""); }, true,
         kEveryName},
        {"the customer the saves rename removed",
         [](std::string t) {
             Json store = Json::parse(t);
             store["customers"] = Json::array();
             return store.dump(2);
         },
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        a_day_of_saves(f);
        const std::string journal = read_file(f.journal);
        const std::string edited = c.edit(read_file(f.store_file));
        write_file(f.store_file, edited);

        f.start();
        const Json status = f.status();
        ASSERT_TRUE(status.contains("journal_set_aside")) << status.dump();
        EXPECT_FALSE(status.contains("recovered_from"));
        const Json kept = status["journal_set_aside"];
        const std::string name = kept["name"];
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(data\.corrupt-\d{8}T\d{6}Z(-\d+)?\.journal)"))) << name;
        EXPECT_EQ(kept["reason"], "store_file_changed");
        EXPECT_EQ(kept["records"], 5);
        EXPECT_EQ(kept["applied"], 0);
        EXPECT_EQ(kept["replayable"], c.replayable) << kept.dump();
        EXPECT_NE(kept["message"].get<std::string>().find(name), std::string::npos) << kept.dump();
        EXPECT_EQ(read_file(f.data_dir / name), journal);
        // None of it applied: the store is the edited file.
        const std::vector<std::string> in_file =
            c.replayable ? std::vector<std::string>{c.name == "one letter changed" ? "Asna" : "Asha"}
                         : std::vector<std::string>{};
        EXPECT_EQ(f.customers(), in_file);

        const HttpReply replay = f.request("POST", "/api/store/replay-journal", Json{{"name", name}}.dump());
        if (c.replayable) {
            EXPECT_EQ(replay.status, 200) << replay.body;
            EXPECT_EQ(Json::parse(replay.body)["records"], 5);
            EXPECT_EQ(f.customers(), c.after_replay);
            EXPECT_EQ(f.status()["journal_set_aside"]["replayed"], true);
            EXPECT_EQ(f.request("POST", "/api/store/replay-journal", Json{{"name", name}}.dump()).status, 409)
                << "applied once only";
        } else {
            EXPECT_EQ(replay.status, 409) << replay.body;
            EXPECT_NE(Json::parse(replay.body)["error"].get<std::string>().find("nothing was changed"),
                      std::string::npos);
            EXPECT_EQ(f.customers(), in_file);
        }

        // Saving on overwrites nothing, and the next start has nothing to announce.
        ASSERT_EQ(f.request("POST", "/api/customers", customer_body("Farah")).status, 200);
        std::vector<std::string> expected = c.replayable ? c.after_replay : in_file;
        expected.push_back("Farah");
        f.program->kill_now();
        EXPECT_EQ(read_file(f.data_dir / name), journal);
        f.start();
        EXPECT_FALSE(f.status().contains("journal_set_aside")) << f.status().dump();
        EXPECT_EQ(f.customers(), expected);
    }
}

TEST(JournalAtStart, DamageInTheMiddleOfTheJournalIsKeptAsideAndAnnounced) {
    struct Case {
        std::string name;
        std::function<void(std::string&, const std::vector<std::size_t>& frames)> damage;
        std::size_t applied;
    };
    const std::vector<Case> cases = {
        {"a length flipped", [](std::string& t, const auto& f) { t[f[2] + 1] ^= 0x01; }, 2},
        {"bytes zeroed", [](std::string& t, const auto& f) { t.replace(f[1] + 10, 30, std::string(30, '\0')); }, 1},
        {"a record repeated", [](std::string& t, const auto& f) { t.insert(f[3], t.substr(f[2], f[3] - f[2])); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folders f;
        a_day_of_saves(f);
        std::string text = read_file(f.journal);
        c.damage(text, scan_journal(text, std::nullopt).frame_starts);
        write_file(f.journal, text);

        f.start();
        const Json kept = f.status()["journal_set_aside"];
        ASSERT_TRUE(kept.is_object()) << f.status().dump();
        EXPECT_EQ(kept["reason"], "damaged");
        EXPECT_EQ(kept["applied"], c.applied);
        EXPECT_EQ(kept["replayable"], false);
        EXPECT_EQ(read_file(f.data_dir / kept["name"].get<std::string>()), text);
        // Asha and the saves before the damage, each once.
        const std::vector<std::string> in_order = {"Asha", "Bharat", "Chetan", "Deepa", "Esha"};
        const std::vector<std::string> names = f.customers();
        EXPECT_EQ(names, std::vector<std::string>(in_order.begin(), in_order.begin() + 1 + c.applied));
        const HttpReply replay = f.request("POST", "/api/store/replay-journal", Json{{"name", kept["name"]}}.dump());
        EXPECT_EQ(replay.status, 409) << replay.body;
        EXPECT_EQ(f.customers(), names);
    }
}

TEST(JournalAtStart, ReplayRefusesWhatIsNoKeptJournal) {
    Folders f;
    f.start();
    EXPECT_FALSE(f.status().contains("journal_set_aside"));
    EXPECT_EQ(f.request("POST", "/api/store/replay-journal", R"({"name":"../data.journal"})").status, 400);
    EXPECT_EQ(f.request("POST", "/api/store/replay-journal", R"({})").status, 400);
    EXPECT_EQ(
        f.request("POST", "/api/store/replay-journal", R"({"name":"data.corrupt-20260101T000000Z.journal"})").status,
        404);
}
