// Outgoing HTTP(S) through WinHTTP, which brings the system's TLS, certificate
// store and proxy settings. WinHTTP bounds each phase of a request (name
// lookup, connection, sending, each wait for data) on its own; the caller's
// limit is for the whole request, so every phase is given only what is left
// of it. Nothing here logs: failures come back as text in HttpResult::error.
#include "platform/http_call.hpp"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/windows/text.hpp"

namespace cq::net::detail {
namespace {

using Clock = std::chrono::steady_clock;

struct InternetCloser {
    void operator()(void* h) const { ::WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

HttpResult system_failure(DWORD code) {
    if (code == ERROR_WINHTTP_TIMEOUT) return transport_failure("Timeout was reached");
    return transport_failure(platform::win::error_text(code));
}

// What is left of the request's time, in the milliseconds WinHTTP takes.
struct Deadline {
    bool limited = false;
    Clock::time_point end{};

    // 0 when the time is up; -1 (no limit) when the request has none.
    int left_ms() const {
        if (!limited) return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return 0;
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    // Gives the next phase what is left; false when nothing is.
    bool arm(HINTERNET request) const {
        const int left = left_ms();
        if (left == 0) return false;
        ::WinHttpSetTimeouts(request, left, left, left, left);
        return true;
    }
};

// Enforces the deadline where WinHTTP's own time-outs fall short (a slow
// answer trickling in, or a system that does not honour them): at the end of
// the request's time it closes the request handle, which makes the call
// waiting on it fail at once.
class Watchdog {
public:
    Watchdog(HINTERNET request, const Deadline& deadline) {
        if (!deadline.limited) return;
        thread_ = std::thread([this, request, end = deadline.end] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!finished_changed_.wait_until(lock, end, [this] { return finished_; })) {
                fired_ = true;
                ::WinHttpCloseHandle(request);
            }
        });
    }
    ~Watchdog() { stop(); }
    // Ends the watch; true when the deadline had already closed the request.
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        finished_changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_changed_;
    bool finished_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// The session: one per process, as WinHTTP intends; the system's proxy
// settings, falling back to those of netsh on systems without automatic ones.
HINTERNET session() {
    static const Internet shared = [] {
        HINTERNET h = ::WinHttpOpen(L"Copperquill", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0);
        if (h == nullptr)
            h = ::WinHttpOpen(L"Copperquill", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
        return Internet(h);
    }();
    return shared.get();
}

struct Target {
    bool tls = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;  // with the query
};

std::optional<Target> parse_url(const std::string& url) {
    const std::wstring wide = platform::win::widen(url);
    if (wide.empty()) return std::nullopt;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
    if (parts.dwHostNameLength == 0) return std::nullopt;
    Target t;
    t.tls = parts.nScheme == INTERNET_SCHEME_HTTPS;
    t.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    t.port = parts.nPort;
    t.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (t.path.empty() || t.path[0] != L'/') t.path.insert(0, 1, L'/');
    return t;
}

// Only http:// and https:// (the same rule as the Linux client).
bool scheme_allowed(const std::string& url) {
    std::string scheme = url.substr(0, 7);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http://" || is_https(url);
}

}  // namespace

// One request on an open handle: send, wait for the answer, read its body.
HttpResult exchange(const Call& call, HINTERNET h, const Deadline& deadline, const std::wstring& header_lines) {
    if (call.follow_redirects) {
        // The default policy already never steps down from https to http.
        DWORD max = static_cast<DWORD>(kMaxRedirects);
        ::WinHttpSetOption(h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &max, sizeof max);
    } else {
        DWORD off = WINHTTP_DISABLE_REDIRECTS;
        ::WinHttpSetOption(h, WINHTTP_OPTION_DISABLE_FEATURE, &off, sizeof off);
    }
    // Compressed answers are welcome where the system can unpack them.
    DWORD decompress = WINHTTP_DECOMPRESSION_FLAG_ALL;
    ::WinHttpSetOption(h, WINHTTP_OPTION_DECOMPRESSION, &decompress, sizeof decompress);

    const std::string empty;
    const std::string& body = call.method == Method::post ? *call.body : empty;
    if (body.size() > MAXDWORD) return transport_failure("request too large");
    if (!deadline.arm(h)) return system_failure(ERROR_WINHTTP_TIMEOUT);
    if (!::WinHttpSendRequest(h, header_lines.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : header_lines.c_str(),
                              header_lines.empty() ? 0 : static_cast<DWORD>(-1L),
                              body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()),
                              static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0))
        return system_failure(::GetLastError());
    if (!deadline.arm(h)) return system_failure(ERROR_WINHTTP_TIMEOUT);
    if (!::WinHttpReceiveResponse(h, nullptr)) return system_failure(::GetLastError());

    DWORD status = 0, size = sizeof status;
    if (!::WinHttpQueryHeaders(h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                               &status, &size, WINHTTP_NO_HEADER_INDEX))
        return system_failure(::GetLastError());
    // A download's sink gets only a 2xx body, so an error page never reaches a file.
    const bool to_sink = call.sink != nullptr;
    const bool keep = !to_sink || (status >= 200 && status < 300);

    HttpResult result;
    std::string block;
    for (;;) {
        if (!deadline.arm(h)) return system_failure(ERROR_WINHTTP_TIMEOUT);
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(h, &available)) return system_failure(::GetLastError());
        if (available == 0) break;
        block.resize(available);
        DWORD read = 0;
        if (!::WinHttpReadData(h, block.data(), available, &read)) return system_failure(::GetLastError());
        if (read == 0) break;
        if (!keep) continue;
        if (to_sink) {
            if (!(*call.sink)(block.data(), read)) return transport_failure("download stopped by the receiver");
        } else {
            if (result.body.size() + read > kMaxBodyBytes) return transport_failure("answer too large");
            result.body.append(block.data(), read);
        }
    }
    result.transport_ok = true;
    result.status = static_cast<long>(status);
    return result;
}

HttpResult perform(const Call& call) {
    const Deadline deadline{call.timeout_ms > 0, Clock::now() + std::chrono::milliseconds(call.timeout_ms)};
    if (!scheme_allowed(*call.url)) return transport_failure("Unsupported protocol");
    const auto target = parse_url(*call.url);
    if (!target) return transport_failure("URL using bad/illegal format or missing URL");

    std::wstring header_lines;
    for (const auto& [name, value] : *call.headers) {
        // A CR or LF would let a value smuggle in further header lines.
        if (name.empty() || !header_safe(name) || !header_safe(value))
            return transport_failure("invalid request header");
        header_lines += platform::win::widen(name + ": " + value) + L"\r\n";
    }
    if (call.method == Method::post && !has_header(*call.headers, "Content-Type"))
        header_lines += L"Content-Type: application/json\r\n";

    HINTERNET s = session();
    if (s == nullptr) return system_failure(::GetLastError());
    Internet connection(::WinHttpConnect(s, target->host.c_str(), target->port, 0));
    if (!connection) return system_failure(::GetLastError());
    const wchar_t* verb = call.method == Method::post ? L"POST" : L"GET";
    Internet request(::WinHttpOpenRequest(connection.get(), verb, target->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, target->tls ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return system_failure(::GetLastError());
    HINTERNET h = request.get();
    Watchdog watchdog(h, deadline);
    HttpResult result = exchange(call, h, deadline, header_lines);
    if (watchdog.stop()) {
        (void)request.release();  // closed by the watchdog
        return system_failure(ERROR_WINHTTP_TIMEOUT);
    }
    return result;
}

}  // namespace cq::net::detail
