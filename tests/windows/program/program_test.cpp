// copperquill.exe itself under Wine: started headless with its data folder
// (APPDATA) under a name outside every ANSI code page, it saves a document
// through the API, is stopped, started again and reads the document back.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "api/document_fixtures.hpp"
#include "platform/http_client.hpp"
#include "platform/platform.hpp"
#include "platform/windows/text.hpp"
#include "windows/program/program_runner.hpp"
#include "store/json_write.hpp"
#include "support/scoped_env.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using test::Program;
using namespace std::chrono_literals;

// "ग्राहक Müller": Devanagari and a Latin letter outside ASCII.
const std::string kUserName = "\xE0\xA4\x97\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\x95 M\xC3\xBCller";

// The address line's base ("http://127.0.0.1:PORT") and the connection
// token it carries ("...:PORT/?token=TOKEN"), sent as "Authorization: Bearer".
struct Address {
    std::string base;
    net::Headers token;
};

Address address_of(Program& program) {
    const std::string line = program.first_line();
    const std::string lead = "Copperquill running in headless mode at ";
    const std::size_t query = line.find("/?token=");
    if (line.rfind(lead, 0) != 0 || query == std::string::npos)
        throw std::runtime_error("unexpected first line: " + line);
    return {line.substr(lead.size(), query - lead.size()), {{"Authorization", "Bearer " + line.substr(query + 8)}}};
}

TEST(WindowsProgram, DocumentSavedUnderANonAsciiUserFolderSurvivesARestart) {
    const fs::path user = platform::temp_dir() / platform::path_from_utf8("cq program " + kUserName);
    fs::remove_all(user);
    fs::create_directories(user / "Roaming");
    test::ScopedEnv env;
    env.set("APPDATA", platform::path_to_utf8(user / "Roaming"));
    env.set("LOCALAPPDATA", platform::path_to_utf8(user / "Local"));

    Document doc = test::document("Sale Invoice", {test::item("Copper wire", 2, 450)});
    doc.customer_name = kUserName;
    std::string saved_id;
    {
        Program program(L"--headless --port 0");
        const Address address = address_of(program);
        const std::string& base = address.base;
        const net::HttpResult answer = net::post_json(base + "/api/documents", to_json(doc), address.token, 20000);
        ASSERT_TRUE(answer.ok()) << answer.error << " " << answer.status << " " << answer.body;
        saved_id = nlohmann::json::parse(answer.body).at("id").get<std::string>();
        ASSERT_FALSE(saved_id.empty());
        program.stop();
    }
    const fs::path data = user / "Roaming" / "Copperquill" / "data.json";
    ASSERT_TRUE(fs::exists(data)) << platform::path_to_utf8(data);

    Program again(L"--headless --port 0");
    const Address address_again = address_of(again);
    const std::string& base = address_again.base;
    const net::HttpResult answer = net::get(base + "/api/documents/" + saved_id, address_again.token, 20000);
    ASSERT_TRUE(answer.ok()) << answer.error << " " << answer.status << " " << answer.body;
    const nlohmann::json read = nlohmann::json::parse(answer.body);
    EXPECT_EQ(read.at("customer_name"), kUserName);
    EXPECT_EQ(read.at("items").size(), 1u);
    again.stop();
    std::error_code ec;
    fs::remove_all(user, ec);
}

}  // namespace
}  // namespace cq
