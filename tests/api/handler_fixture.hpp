// Calls handlers directly on an AppState whose store file lives in a fresh
// temporary folder; answers are parsed with an independent JSON library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "api/app_state.hpp"
#include "api/failure_status.hpp"
#include "api/make_request.hpp"
#include "api/http_types.hpp"
#include "books/store_indexes.hpp"

namespace cq::test {

using Json = nlohmann::json;
using Handler = Response (*)(AppState&, const Request&);

inline std::filesystem::path make_temp_dir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("cq-api-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

class HandlerTest : public ::testing::Test {
protected:
    explicit HandlerTest(SecretCodec codec = {})
        : dir_(make_temp_dir()), state(dir_ / "data.json", new_store(), codec) {
        plug_store_indexes(state.store);
    }
    ~HandlerTest() override { std::filesystem::remove_all(dir_); }

    // Runs a handler; a refusal is turned into its answer as the server would.
    Response call(Handler h, const std::string& method, const std::string& path, const std::string& body = {}) {
        try {
            return h(state, make_request(method, path, body));
        } catch (const Failure& e) {
            return failure_answer(e);
        }
    }
    // Runs a handler that must succeed; answers its JSON body.
    Json ok(Handler h, const std::string& method, const std::string& path, const std::string& body = {}) {
        Response r = call(h, method, path, body);
        EXPECT_EQ(r.status, 200) << r.body;
        return Json::parse(r.body);
    }
    // Runs a handler that must refuse; answers the error message.
    std::string refused(int status, Handler h, const std::string& method, const std::string& path,
                        const std::string& body = {}) {
        Response r = call(h, method, path, body);
        EXPECT_EQ(r.status, status) << r.body;
        return Json::parse(r.body).value("error", std::string("<no error key>"));
    }

    std::string file_text() const {
        std::ifstream in(state.store.file(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool file_exists() const { return std::filesystem::exists(state.store.file()); }
    AppData snapshot() const {
        return state.store.read([](const AppData& d) { return d; });
    }

    std::filesystem::path dir_;
    AppState state;
};

}  // namespace cq::test
