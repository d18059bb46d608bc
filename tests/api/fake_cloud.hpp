// A loopback stand-in for the cloud service: records every request and
// answers with a scripted status per request.
#pragma once

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace cq::test {

struct CloudRequest {
    std::string method, path, body;
    // Names compare without regard to case, so "authorization" finds "Authorization", and the
    // multimap keeps a header that was sent more than once.
    std::multimap<std::string, std::string, httplib::detail::ci> headers;

    // Throws when the body is not JSON. The ordered type keeps the keys as they were sent, so a
    // test can also compare their order.
    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body); }
    // The push message's table ("" for anything that is not a push).
    std::string table() const {
        // With exceptions off, text that is not JSON, such as the empty body of a GET, gives a
        // discarded value for which is_object() is false.
        auto j = nlohmann::json::parse(body, nullptr, false);
        return j.is_object() && j.contains("table") ? j["table"].get<std::string>() : "";
    }
    bool has_header(const std::string& name) const { return headers.count(name) > 0; }
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
};

struct CloudAnswer {
    int status = 200;
    std::string body = "{}";
};

class FakeCloud {
public:
    using Script = std::function<CloudAnswer(const CloudRequest&)>;

    FakeCloud() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            CloudRequest r{req.method, req.path, req.body, {}};
            for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
            Script script;
            {
                // The lock covers only the recording and the copy of the script. The script runs
                // after it is released, so it may itself call requests() or script() without a
                // deadlock on this non-recursive mutex.
                std::lock_guard lock(mutex_);
                requests_.push_back(r);
                script = script_;
            }
            const CloudAnswer a = script ? script(r) : CloudAnswer{};
            res.status = a.status;
            res.set_content(a.body, "application/json");
        };
        server_.Get(".*", handler);
        server_.Post(".*", handler);
        // The port is bound before the thread starts, so port_ is settled before any request can
        // arrive.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakeCloud() {
        // stop() makes listen_after_bind() return. The join must follow before the members go,
        // since destroying a joinable std::thread ends the program.
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string data_url() const { return base() + "/api/data"; }

    void script(Script s) {
        std::lock_guard lock(mutex_);
        script_ = std::move(s);
    }
    std::vector<CloudRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The POSTs that carried a push for `table`, in order.
    std::vector<CloudRequest> pushes(const std::string& table) const {
        std::vector<CloudRequest> out;
        // requests() hands out a copy, so the bodies are parsed without holding the lock.
        for (const auto& r : requests())
            if (r.method == "POST" && r.table() == table) out.push_back(r);
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<CloudRequest> requests_;
    Script script_;
};

}  // namespace cq::test
