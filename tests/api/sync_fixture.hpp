// Shared set-up of the account and sync tests: a store in a temporary folder
// whose account points at a fake cloud, with short time-outs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "api/app_state.hpp"
#include "api/make_request.hpp"
#include "api/sync_handlers.hpp"
#include "api/fake_cloud.hpp"
#include "books/store_indexes.hpp"
#include "store/store.hpp"
#include "sync/sync_engine.hpp"

namespace cq::test {

// A stand-in for the platform's secret protection: reversible, marked, and
// never equal to the clear text.
inline std::string test_protect(std::string_view clear) {
    // Each byte is XORed with 0x5A and written as two hex digits: "A" is 0x41, which gives 0x1b,
    // so the result is "prot:1b". Reading bytes as unsigned char keeps both table indexes within 0
    // to 15, also for bytes above 0x7f.
    std::string out = "prot:";
    for (unsigned char c : clear) {
        static const char* hex = "0123456789abcdef";
        const unsigned char x = c ^ 0x5A;
        out += hex[x >> 4];
        out += hex[x & 15];
    }
    return out;
}

inline bool test_unprotect(std::string_view stored, std::string& clear) {
    // The five marker characters plus two digits per byte make an odd length, so an even one
    // cannot be whole. The test comes before clear() so that a refused text leaves the caller's
    // string as it was. "prot:" alone passes and yields an empty string.
    if (stored.substr(0, 5) != "prot:" || stored.size() % 2 == 0) return false;
    clear.clear();
    for (std::size_t i = 5; i + 1 < stored.size(); i += 2) {
        const auto nib = [](char h) { return h <= '9' ? h - '0' : h - 'a' + 10; };
        clear += static_cast<char>((nib(stored[i]) << 4 | nib(stored[i + 1])) ^ 0x5A);
    }
    return true;
}

inline nlohmann::ordered_json body_json(const Response& res) { return nlohmann::ordered_json::parse(res.body); }

// Used for suppliers as well as customers. The defaults leave the record unsynced, so it counts as
// pending once stored.
inline Customer make_party(const std::string& id, const std::string& name) {
    Customer c = record_defaults<Customer>();
    c.id = id;
    c.name = name;
    return c;
}

inline Product make_product(const std::string& id, const std::string& name) {
    Product p = record_defaults<Product>();
    p.id = id;
    p.name = name;
    return p;
}

inline Document make_document(const std::string& id, std::size_t lines) {
    Document d = record_defaults<Document>();
    d.id = id;
    d.doc_type = "sale_invoice";
    for (std::size_t i = 0; i < lines; ++i) {
        DocumentItem it = record_defaults<DocumentItem>();
        // The lines get a description but no id, which lets a test see the ids that a push makes
        // up.
        it.description = "line " + std::to_string(i + 1);
        d.items.push_back(it);
    }
    return d;
}

// A token as a login to the account's present address leaves it.
inline void give_token(UserAccount& a, const std::string& token) {
    // Copies the address as it is now, so a test that changes cloud_api_url must do so before this
    // call if the token is to match.
    a.auth_token = token;
    a.auth_token_url = a.cloud_api_url;
}

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart, the counter the tests within one
        // process.
        dir_ = std::filesystem::temp_directory_path() /
               ("cq-sync-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        AppData data = new_store();
        data.user_account.cloud_api_url = cloud.data_url();
        give_token(data.user_account, "tok-test");
        state =
            std::make_unique<AppState>(dir_ / "data.json", std::move(data), SecretCodec{test_protect, test_unprotect});
        plug_store_indexes(state->store);
        SyncSettings& s = state->sync.settings;
        s.probe_url = cloud.base() + "/probe";
        s.probe_timeout_ms = 2000;
        s.login_timeout_ms = 2000;
        s.push_timeout_ms = 2000;
    }
    void TearDown() override {
        // The store goes first because its data file lies in the folder removed next.
        state.reset();
        std::filesystem::remove_all(dir_);
    }

    template <class F>
    void change(F&& f) {
        state->store.write([&](AppData& d) { f(d); });
    }
    template <class F>
    auto look(F&& f) const {
        // Both auto return types drop references, so a record returned by f comes out as a copy
        // that stays valid after the read.
        return state->store.read([&](const AppData& d) { return f(d); });
    }
    std::size_t pending() const {
        return look([](const AppData& d) { return pending_count(d); });
    }
    UserAccount account() const {
        return look([](const AppData& d) { return d.user_account; });
    }

    // Declared before state, so it exists when SetUp asks for its address and is destroyed after
    // the store.
    FakeCloud cloud;
    std::unique_ptr<AppState> state;

private:
    std::filesystem::path dir_;
};

}  // namespace cq::test
