// Rounds of: start the program, save from several clients at once, kill it
// with SIGKILL at a random moment, and look at the store file and its journal
// before the next start. The journal is folded into the store file every few
// kilobytes, so kills land in appends and in compactions alike. Every save that
// was answered must load, and nothing may ever be set aside as damaged.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>
#include <random>
#include <set>

#include "api/test_server.hpp"
#include "support/program.hpp"

using namespace cq;
using namespace cq::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string customer_body(const std::string& name) {
    return R"({"id":"","name":")" + name +
           R"(","gstin":"","pan":"","email":"","phone":"","address":"","state_name":"","state_code":""})";
}

std::vector<std::string> g_load_log;
void remember(const std::string& line) { g_load_log.push_back(line); }

std::vector<fs::path> corrupt_copies(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("data.corrupt-")) out.push_back(e.path());
    return out;
}

// Saves customers named "<prefix>-<n>" over one connection until the program
// dies; returns the names whose save was answered.
std::vector<std::string> save_until_killed(int port, const std::string& prefix, std::string& failure) {
    std::vector<std::string> answered;
    try {
        Connection conn(port);
        for (int n = 0;; ++n) {
            const std::string name = prefix + "-" + std::to_string(n);
            const HttpReply reply = conn.request("POST", "/api/customers", customer_body(name));
            if (reply.status != 200) {
                failure = name + " answered " + std::to_string(reply.status) + ": " + reply.body;
                return answered;
            }
            answered.push_back(name);
        }
    } catch (const std::exception&) {
        // The program went away in the middle of a request.
    }
    return answered;
}

int round_seconds() {
    const char* env = std::getenv("CQ_CRASH_LOOP_SECONDS");
    return env ? std::atoi(env) : 40;
}

}  // namespace

TEST(CrashLoop, AnsweredSavesSurviveAKillAtAnyMoment) {
    TempDir tmp;
    const fs::path roam = tmp.path / "roam", local = tmp.path / "local";
    const fs::path data_dir = roam / "Copperquill";
    const fs::path store_file = data_dir / "data.json";
    const fs::path journal_file = data_dir / "data.journal";
    std::set<std::string> answered;
    std::mt19937 rng(std::random_device{}());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(round_seconds());
    int rounds = 0, killed_during_start = 0;

    while (rounds < 5 || std::chrono::steady_clock::now() < deadline) {
        ++rounds;
        SCOPED_TRACE("round " + std::to_string(rounds));
        EnvChanges env = no_display();
        env.emplace_back("COPPERQUILL_JOURNAL_LIMIT", std::to_string(2048 + rng() % 30000));
        Program program({"--headless", "--port", "0"}, roam, local, env);

        if (rounds > 1 && rng() % 8 == 0) {
            // Killed while starting: loading must not have touched the files.
            const std::string before = read_file(store_file), journal_before = read_file(journal_file);
            std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 30));
            program.kill_now();
            EXPECT_EQ(read_file(store_file), before);
            EXPECT_EQ(read_file(journal_file), journal_before);
            ++killed_during_start;
            continue;
        }

        const int port = headless_port(program.first_line());
        ASSERT_GT(port, 0) << "the program did not start";
        // What the program loaded is what was answered before: all of it.
        {
            const HttpReply list = Connection(port).request("GET", "/api/customers");
            ASSERT_EQ(list.status, 200);
            std::set<std::string> loaded;
            for (const auto& c : nlohmann::json::parse(list.body)) loaded.insert(c["name"].get<std::string>());
            for (const std::string& name : answered) ASSERT_TRUE(loaded.count(name)) << name << " was lost";
        }

        std::vector<std::thread> clients;
        std::vector<std::vector<std::string>> saved(4);
        std::vector<std::string> failures(4);
        for (int c = 0; c < 4; ++c)
            clients.emplace_back([&, c] {
                saved[c] = save_until_killed(port, "r" + std::to_string(rounds) + "c" + std::to_string(c), failures[c]);
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 250));
        program.kill_now();
        for (auto& t : clients) t.join();
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(failures[c], "");
            answered.insert(saved[c].begin(), saved[c].end());
        }

        // The files as the kill left them: the store file whole, and with the
        // journal holding every answered save.
        ASSERT_NO_THROW(read_json<AppData>(read_file(store_file)));
        g_load_log.clear();
        const AppData on_disk = load_store(store_file, {}, remember);
        for (const std::string& line : g_load_log)
            EXPECT_TRUE(line.find("unfinished record") != std::string::npos ||
                        line.find("extends an earlier store file") != std::string::npos)
                << line;
        std::set<std::string> names;
        for (const auto& c : on_disk.customers) names.insert(c.name);
        for (const std::string& name : answered) ASSERT_TRUE(names.count(name)) << name << " was lost";
        ASSERT_TRUE(corrupt_copies(data_dir).empty()) << "a start found the store file unusable";
    }
    std::cout << rounds << " rounds (" << killed_during_start << " killed while starting), " << answered.size()
              << " answered saves\n";
    EXPECT_GT(answered.size(), 0u);
}
