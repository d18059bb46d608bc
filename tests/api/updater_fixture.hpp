// A fake update server on 127.0.0.1 (plain HTTP) with a scripted manifest,
// signed with a key the test made, and package, and a fixture that points the
// updater at it, trusting that key, with its own download folder.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "api/failure_status.hpp"
#include "api/http_types.hpp"
#include "api/updater_handlers.hpp"
#include "support/scoped_env.hpp"
#include "support/update_signer.hpp"
#include "platform/platform_name.hpp"
#include "updater/file_digest.hpp"
#include "updater/update_server.hpp"

namespace cq::testing {

using cq::test::ScopedEnv;
using cq::test::UpdateSigner;

namespace fs = std::filesystem;

class FakeUpdateServer {
public:
    // Publishes each manifest with its signature by `signer`.
    explicit FakeUpdateServer(const UpdateSigner& signer) : signer_(signer) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeUpdateServer() {
        release_package();
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The manifest and, beside it, its signature (until set_signature).
    void set_manifest(int status, std::string body) {
        std::string signature = signer_.signature_file(body);
        std::lock_guard lock(mutex_);
        manifest_status_ = status;
        manifest_body_ = std::move(body);
        signature_status_ = 200;
        signature_body_ = std::move(signature);
    }
    // Replaces what is published as version.json.sig.
    void set_signature(int status, std::string body) {
        std::lock_guard lock(mutex_);
        signature_status_ = status;
        signature_body_ = std::move(body);
    }
    std::string manifest() const {
        std::lock_guard lock(mutex_);
        return manifest_body_;
    }
    // A signed manifest for `version` whose package for this system is served
    // at /pkg/<version>.msi; `sha256` is left out when empty.
    void offer(const std::string& version, const std::string& sha256) {
        set_manifest(200, offer_text(version, sha256));
    }
    std::string offer_text(const std::string& version, const std::string& sha256) const {
        nlohmann::json package = {{"platform", std::string(platform::package_platform)},
                                  {"download_url", base() + "/pkg/" + version + ".msi"}};
        nlohmann::json m = {{"version", version},
                            {"release_date", "2026-02-01"},
                            {"download_url", base() + "/pkg/" + version + ".msi"},
                            {"release_notes", "Faster printing"}};
        if (!sha256.empty()) m["sha256"] = package["sha256"] = sha256;
        m["packages"] = nlohmann::json::array({package});
        return m.dump();
    }
    void set_package(int status, std::string body) {
        std::lock_guard lock(mutex_);
        package_status_ = status;
        package_body_ = std::move(body);
    }
    // Package answers wait until release_package().
    void hold_package() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release_package() {
        std::lock_guard lock(mutex_);
        held_ = false;
        released_.notify_all();
    }

    std::vector<std::string> package_requests() const {
        std::lock_guard lock(mutex_);
        return package_paths_;
    }
    bool wait_for_package_requests(std::size_t n) const {
        for (int i = 0; i < 500; ++i) {
            if (package_requests().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void answer(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        if (req.path == "/downloads/version.json") {
            res.status = manifest_status_;
            res.set_content(manifest_body_, "application/json");
            return;
        }
        if (req.path == "/downloads/version.json.sig") {
            res.status = signature_status_;
            res.set_content(signature_body_, "text/plain");
            return;
        }
        package_paths_.push_back(req.path);
        released_.wait(lock, [&] { return !held_; });
        res.status = package_status_;
        res.set_content(package_body_, "application/octet-stream");
    }

    const UpdateSigner& signer_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    int manifest_status_ = 404;
    std::string manifest_body_;
    int signature_status_ = 404;
    std::string signature_body_;
    int package_status_ = 404;
    std::string package_body_;
    std::vector<std::string> package_paths_;
};

// A package larger than one 8 KiB block and not a multiple of it.
inline std::string sample_package() {
    std::string bytes(3 * 8192 + 517, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) % 256);
    return bytes;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    explicit TempDir(const std::string& tag) {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("cq-updater-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class UpdaterFixture : public ::testing::Test {
protected:
    void TearDown() override {
        server.release_package();
        EXPECT_TRUE(status.wait_for_downloads(std::chrono::seconds(20)));
    }

    using Handler = Response (*)(UpdaterStatus&, const Request&);

    nlohmann::json call(Handler handler, std::string body = "") {
        Request req{"POST", "/", "/", "", std::move(body)};
        const Response res = handler(status, req);
        EXPECT_EQ(res.status, 200);
        return nlohmann::json::parse(res.body);
    }
    // The refusal a handler throws: status and message ("" when it answered).
    std::pair<int, std::string> refusal(Handler handler, std::string body = "") {
        Request req{"POST", "/", "/", "", std::move(body)};
        try {
            handler(status, req);
        } catch (const Failure& e) {
            return {failure_status(e.kind), e.what()};
        }
        return {200, ""};
    }

    nlohmann::json finished_status() {
        EXPECT_TRUE(status.wait_for_downloads(std::chrono::seconds(20)));
        return call(handle_updater_status);
    }

    fs::path updates_dir() const { return local.path() / "Local Data" / "Copperquill" / "updates"; }
    std::vector<fs::path> files_in_updates() const {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(updates_dir(), ec)) files.push_back(entry.path());
        return files;
    }

    UpdateSigner key;  // stands in for the release key
    FakeUpdateServer server{key};
    TempDir local{"local"};
    ScopedEnv url_env{"COPPERQUILL_UPDATE_URL", server.base()};
    ScopedEnv local_env{"LOCALAPPDATA", (local.path() / "Local Data").string()};
    UpdaterStatus status{key.public_key()};
};

}  // namespace cq::testing
