#include "api/test_server.hpp"

#include <stdexcept>
#include <strings.h>

#include "books/store_indexes.hpp"
#include "platform/crash_log.hpp"
#include "platform/sockets.hpp"

namespace cq::test {

std::optional<std::string> HttpReply::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), k.size()) == 0) return v;
    }
    return std::nullopt;
}

Connection::Connection(int port, int timeout_seconds) : port_(port) {
    // A hung server fails the test instead of hanging it.
    fd_ = platform::connect_loopback(port, timeout_seconds * 1000);
    if (fd_ == platform::no_socket) throw std::runtime_error("cannot connect to port " + std::to_string(port));
}

Connection::~Connection() {
    if (fd_ != platform::no_socket) platform::close_socket(fd_);
}

void Connection::send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = platform::send_waiting(fd_, bytes.data(), bytes.size());
        if (n <= 0) throw std::runtime_error("send failed");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

HttpReply Connection::read_reply(bool head) {
    auto fill = [&] {
        char buf[65536];
        ssize_t n = platform::receive(fd_, buf, sizeof buf);
        if (n <= 0) throw std::runtime_error("connection ended before a full answer");
        buffered_.append(buf, static_cast<std::size_t>(n));
    };
    std::size_t end;
    while ((end = buffered_.find("\r\n\r\n")) == std::string::npos) fill();
    const std::string head_text = buffered_.substr(0, end);
    buffered_.erase(0, end + 4);

    HttpReply reply;
    std::size_t line_end = head_text.find("\r\n");
    const std::string status_line = head_text.substr(0, line_end);
    reply.status = std::stoi(status_line.substr(status_line.find(' ') + 1, 3));
    while (line_end != std::string::npos) {
        std::size_t start = line_end + 2;
        line_end = head_text.find("\r\n", start);
        std::string line =
            head_text.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
        std::size_t colon = line.find(':');
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        reply.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
    }
    if (!head) {
        const std::size_t length = std::stoul(reply.header("Content-Length").value_or("0"));
        while (buffered_.size() < length) fill();
        reply.body = buffered_.substr(0, length);
        buffered_.erase(0, length);
    }
    return reply;
}

HttpReply Connection::request(const std::string& method, const std::string& target, const std::string& body,
                              const HeaderList& headers) {
    std::string text = method + " " + target + " HTTP/1.1\r\n";
    bool has_host = false;
    for (const auto& [k, v] : headers) {
        if (::strcasecmp(k.c_str(), "Host") == 0) has_host = true;
        text += k + ": " + v + "\r\n";
    }
    if (!has_host) text += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    if (!body.empty()) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    send_raw(text);
    return read_reply(method == "HEAD");
}

bool Connection::closed_by_peer() { return platform::closed_by_peer(fd_, 2000); }

TestServer::TestServer(std::span<const Route> table, ServerLimits limits) : server_(limits) {
    env_.set("APPDATA", tmp_.path.string());
    env_.set("LOCALAPPDATA", tmp_.path.string());
    env_.set("DISPLAY", std::nullopt);  // message boxes go to standard error
    env_.set("WAYLAND_DISPLAY", std::nullopt);
    state_ = std::make_unique<AppState>(tmp_.path / "Copperquill" / "data.json", new_store());
    plug_store_indexes(state_->store);
    state_->store.set_event_log([](const std::string& line) { write_crash_log(line); });
    ctx_ = std::make_unique<Context>(Context{*state_, updater_});
    if (auto err = server_.bind(0)) throw std::runtime_error("bind failed: " + *err);
    state_->port = server_.port();
    thread_ = std::thread([this, table] { server_.run(*ctx_, table); });
}

TestServer::~TestServer() {
    server_.stop();
    thread_.join();
}

HttpReply TestServer::request(const std::string& method, const std::string& target, const std::string& body,
                              const HeaderList& headers) {
    Connection c(port());
    return c.request(method, target, body, headers);
}

}  // namespace cq::test
