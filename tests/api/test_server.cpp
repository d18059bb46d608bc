#include "api/test_server.hpp"

#include <stdexcept>
#include <strings.h>

#include "api/page_access.hpp"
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

namespace {

bool names_header(std::string_view text, std::string_view name) {
    for (std::size_t at = text.find("\r\n"); at != std::string_view::npos; at = text.find("\r\n", at + 2)) {
        const std::string_view line = text.substr(at + 2);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            ::strncasecmp(line.data(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

// Whether `bytes` start a request: "METHOD /target HTTP/1.x\r\n".
bool starts_request(std::string_view bytes) {
    const std::size_t space = bytes.find(' '), end = bytes.find("\r\n");
    if (space == std::string_view::npos || end == std::string_view::npos || space == 0 || space > end) return false;
    for (std::size_t i = 0; i < space; ++i)
        if (bytes[i] < 'A' || bytes[i] > 'Z') return false;
    return bytes.substr(space + 1, end - space - 1).ends_with(" HTTP/1.1") ||
           bytes.substr(space + 1, end - space - 1).ends_with(" HTTP/1.0");
}

}  // namespace

void Connection::send_raw(std::string_view bytes) {
    std::string with_token;
    if (send_token_ && starts_request(bytes)) {
        const std::string_view head = bytes.substr(0, bytes.find("\r\n\r\n"));
        if (auto access = access_header(port_);
            access && !names_header(head, "Cookie") && !names_header(head, "Authorization")) {
            const std::size_t line_end = bytes.find("\r\n") + 2;
            with_token = std::string(bytes.substr(0, line_end)) + access->first + ": " + access->second + "\r\n" +
                         std::string(bytes.substr(line_end));
            bytes = with_token;
        }
    }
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
    bool has_host = false, has_access = false;
    for (const auto& [k, v] : headers) {
        if (::strcasecmp(k.c_str(), "Host") == 0) has_host = true;
        if (::strcasecmp(k.c_str(), "Cookie") == 0 || ::strcasecmp(k.c_str(), "Authorization") == 0) has_access = true;
        text += k + ": " + v + "\r\n";
    }
    if (!has_host) text += "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
    if (send_token_ && !has_access)
        if (auto access = access_header(port_)) text += access->first + ": " + access->second + "\r\n";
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
    // In as a user is: the page's address with the token, and the cookie it sets.
    Connection c(port());
    c.without_token();
    const std::string address = page_address();
    const HttpReply landing = c.request("GET", address.substr(address.find('/', 7)));
    const std::string set = landing.header("Set-Cookie").value_or("");
    cookie_ = set.substr(0, set.find(';'));
    if (landing.status != 200 || cookie_.empty())
        throw std::runtime_error("the page's address set no cookie (status " + std::to_string(landing.status) + ")");
    remember_access(port(), {"Cookie", cookie_});
}

std::string TestServer::page_address() const { return cq::page_address(port(), server_.access_token()); }

TestServer::~TestServer() {
    server_.stop();
    thread_.join();
}

HttpReply TestServer::request(const std::string& method, const std::string& target, const std::string& body,
                              const HeaderList& headers) {
    Connection c(port());
    return c.request(method, target, body, headers);
}

HttpReply TestServer::request_without_token(const std::string& method, const std::string& target,
                                            const std::string& body, const HeaderList& headers) {
    Connection c(port());
    c.without_token();
    return c.request(method, target, body, headers);
}

}  // namespace cq::test
