#include "bench_tools.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cq::bench {

namespace fs = std::filesystem;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double time_ms(const std::function<void()>& fn) {
    const auto start = Clock::now();
    fn();
    return ms_since(start);
}

double write_fsync_rename_ms(const fs::path& dir, std::size_t size) {
    static std::string bytes;
    bytes.assign(size, 'x');
    const fs::path tmp = dir / "bench.tmp", target = dir / "bench.dat";
    return time_ms([&] {
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot create " + tmp.string());
        const char* p = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            // The same chunk size the store writer uses.
            const ssize_t n = ::write(fd, p, std::min<std::size_t>(left, std::size_t{1} << 20));
            if (n <= 0) throw std::runtime_error("write failed");
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(tmp.c_str(), target.c_str());
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dfd);
        ::close(dfd);
    });
}

double append_fsync_ms(const fs::path& dir, std::size_t size) {
    const std::string bytes(size, 'x');
    const fs::path log = dir / "bench.log";
    return time_ms([&] {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) throw std::runtime_error("cannot open " + log.string());
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("write failed");
        ::fsync(fd);
        ::close(fd);
    });
}

std::uint64_t storage_bytes_written() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "write_bytes:") return value;
    return 0;
}

double simdjson_parse_ms(const fs::path& file) {
    simdjson::dom::parser parser;
    return time_ms([&] {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(file.string()).get(text) != simdjson::SUCCESS)
            throw std::runtime_error("simdjson cannot read " + file.string());
        simdjson::dom::element doc;
        if (parser.parse(text).get(doc) != simdjson::SUCCESS)
            throw std::runtime_error("simdjson cannot parse " + file.string());
    });
}

ProgramProcess::ProgramProcess(const fs::path& appdata, int port, const std::string& binary)
    : port_(port),
      launched_(Clock::now()),
      program_({"--headless", "--port", std::to_string(port)}, appdata, appdata, test::no_display(), binary) {}

namespace {

// The header that carries the program's connection token, as one line ("" when unknown).
std::string access_line(int port) {
    const auto access = test::access_header(port);
    return access ? access->first + ": " + access->second + "\r\n" : std::string();
}

// One GET over a fresh connection; the status, or 0 when nothing answered.
int get_status(int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                                access_line(port) + "Connection: close\r\n\r\n";
        if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(req.size())) {
            char head[16] = {};
            if (::recv(fd, head, sizeof head - 1, MSG_WAITALL) >= 12) status = std::atoi(head + 9);
        }
    }
    ::close(fd);
    return status;
}

}  // namespace

double ProgramProcess::ms_until_answered(const std::string& target, int timeout_ms) {
    // The token comes with the address line, printed once the server is bound.
    if (!test::access_header(port_))
        (void)test::headless_address(program_.first_line(std::chrono::seconds(std::max(1, timeout_ms / 1000))));
    while (ms_since(launched_) < timeout_ms) {
        if (get_status(port_, target) == 200) return ms_since(launched_);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

namespace {

std::size_t status_bytes(pid_t pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(key)) return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}

}  // namespace

std::size_t ProgramProcess::resident_bytes() const { return status_bytes(program_.pid(), "VmRSS:"); }
std::size_t ProgramProcess::peak_resident_bytes() const { return status_bytes(program_.pid(), "VmHWM:"); }

bool DiscardingClient::connect_now() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
    disconnect();
    return false;
}

void DiscardingClient::disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
}

bool DiscardingClient::fill(Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        char chunk[64 * 1024];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buf_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

int DiscardingClient::get(const std::string& target, int timeout_ms, std::size_t* body_bytes) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    if (fd_ < 0 && !connect_now()) return 0;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
                                access_line(port_) + "\r\n";
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        disconnect();
        return 0;
    }
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(deadline)) {
            disconnect();
            return 0;
        }
    std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    const int status = head.size() > 12 ? std::atoi(head.c_str() + 9) : 0;
    const std::size_t at = head.find("content-length:");
    std::size_t length = at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 15, nullptr, 10);
    if (body_bytes) *body_bytes = length;
    while (length > 0) {
        if (buf_.empty() && !fill(deadline)) {
            disconnect();
            return 0;
        }
        const std::size_t taken = std::min(length, buf_.size());
        buf_.erase(0, taken);
        length -= taken;
    }
    if (head.find("connection: close") != std::string::npos) disconnect();
    return status;
}

WrkResult run_wrk(int port, const std::string& method, const std::string& target, const std::string& body, int seconds,
                  const fs::path& work_dir) {
    // The request is set up by a Lua script; errors are counted from wrk's report.
    const fs::path script = work_dir / "request.lua";
    {
        std::ofstream lua(script);
        std::string quoted;
        for (char c : body) {
            if (c == '\\' || c == '"') quoted += '\\';
            if (c == '\n') {
                quoted += "\\n";
                continue;
            }
            quoted += c;
        }
        lua << "wrk.method = \"" << method << "\"\n"
            << "wrk.body = \"" << quoted << "\"\n"
            << "wrk.headers[\"Content-Type\"] = \"application/json\"\n";
        if (const auto access = test::access_header(port))
            lua << "wrk.headers[\"" << access->first << "\"] = \"" << access->second << "\"\n";
    }
    const std::string cmd = "wrk -t2 -c8 -d" + std::to_string(seconds) + "s -s " + script.string() +
                            " http://127.0.0.1:" + std::to_string(port) + target + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run wrk");
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
    if (::pclose(pipe) != 0) throw std::runtime_error("wrk failed: " + out);

    WrkResult r;
    r.summary = out;
    std::smatch m;
    if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+([0-9.]+))"))) r.requests_per_second = std::stod(m[1]);
    if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses:\s+(\d+))"))) r.errors += std::stol(m[1]);
    if (std::regex_search(out, m,
                          std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))")))
        for (int i = 1; i <= 4; ++i) r.errors += std::stol(m[i]);
    return r;
}

}  // namespace cq::bench
