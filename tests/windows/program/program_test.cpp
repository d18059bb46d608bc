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
#include "store/json_write.hpp"
#include "support/scoped_env.hpp"

namespace cq {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "ग्राहक Müller": Devanagari and a Latin letter outside ASCII.
const std::string kUserName = "\xE0\xA4\x97\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\x95 M\xC3\xBCller";

// The program started with `args`, its standard output read through a pipe.
class Program {
public:
    explicit Program(const std::wstring& args) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE write_end = nullptr;
        if (!::CreatePipe(&out_, &write_end, &inherit, 0)) throw std::runtime_error("pipe");
        ::SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = write_end;
        si.hStdError = write_end;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line = L"\"" + platform::win::widen(COPPERQUILL_EXE) + L"\" " + args;
        const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                              &si, &process_);
        ::CloseHandle(write_end);
        if (!started) throw std::runtime_error("cannot start " + std::string(COPPERQUILL_EXE));
    }
    ~Program() {
        stop();
        ::CloseHandle(process_.hThread);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(out_);
    }

    // The first line of standard output (the program prints its address).
    std::string first_line() {
        std::string text;
        char c;
        DWORD n = 0;
        while (::ReadFile(out_, &c, 1, &n, nullptr) && n == 1 && c != '\n') text += c;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }

    // Ends the program at once, as a power cut or the task manager would:
    // what it acknowledged must be on disk already.
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        ::TerminateProcess(process_.hProcess, 9);
        ::WaitForSingleObject(process_.hProcess, 30000);
    }

private:
    HANDLE out_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool stopped_ = false;
};

std::string address_of(Program& program) {
    const std::string line = program.first_line();
    const std::string lead = "Copperquill running in headless mode at ";
    if (line.rfind(lead, 0) != 0) throw std::runtime_error("unexpected first line: " + line);
    return line.substr(lead.size());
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
        const std::string base = address_of(program);
        const net::HttpResult answer = net::post_json(base + "/api/documents", to_json(doc), {}, 20000);
        ASSERT_TRUE(answer.ok()) << answer.error << " " << answer.status << " " << answer.body;
        saved_id = nlohmann::json::parse(answer.body).at("id").get<std::string>();
        ASSERT_FALSE(saved_id.empty());
        program.stop();
    }
    const fs::path data = user / "Roaming" / "Copperquill" / "data.json";
    ASSERT_TRUE(fs::exists(data)) << platform::path_to_utf8(data);

    Program again(L"--headless --port 0");
    const std::string base = address_of(again);
    const net::HttpResult answer = net::get(base + "/api/documents/" + saved_id, {}, 20000);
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
