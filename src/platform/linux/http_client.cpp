// libcurl easy handles, one per request. Nothing here logs: failures come back
// as text in HttpResult::error, which names the curl failure and never a header.
#include "platform/http_call.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>
#include <mutex>

namespace cq::net::detail {
namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HandleDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// Where the answer's bytes go: into `body` (capped) or, for a download, to the
// sink, but only for a 2xx answer so an error page never reaches a file.
struct Receiver {
    CURL* handle = nullptr;
    std::string body;
    const std::function<bool(const char*, std::size_t)>* sink = nullptr;
    bool too_large = false;
    bool sink_refused = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
    auto& r = *static_cast<Receiver*>(user);
    const std::size_t n = size * count;
    if (r.sink) {
        long status = 0;
        curl_easy_getinfo(r.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300) return n;  // discard error pages
        if (!(*r.sink)(data, n)) {
            r.sink_refused = true;
            return 0;  // makes curl stop with a write error
        }
        return n;
    }
    if (r.body.size() + n > kMaxBodyBytes) {
        r.too_large = true;
        return 0;
    }
    r.body.append(data, n);
    return n;
}

}  // namespace

HttpResult perform(const Call& call) {
    global_init();
    Handle handle(curl_easy_init());
    if (!handle) return transport_failure("could not start an HTTP request");
    CURL* h = handle.get();

    HeaderList list;
    auto add_line = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(list.get(), line.c_str());
        if (next) {
            (void)list.release();
            list.reset(next);
        }
        return next != nullptr;
    };
    for (const auto& [name, value] : *call.headers) {
        // A CR or LF would let a value smuggle in further header lines.
        if (name.empty() || !header_safe(name) || !header_safe(value))
            return transport_failure("invalid request header");
        if (!add_line(name + ": " + value)) return transport_failure("out of memory");
    }
    if (call.method == Method::post) {
        if (!has_header(*call.headers, "Content-Type") && !add_line("Content-Type: application/json"))
            return transport_failure("out of memory");
        if (!add_line("Expect:")) return transport_failure("out of memory");  // no 100-continue wait
    }

    Receiver receiver;
    receiver.handle = h;
    receiver.sink = call.sink;
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, call.url->c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Copperquill");
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
    if (call.timeout_ms > 0) {
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, call.timeout_ms);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, call.timeout_ms);
    }
    if (call.follow_redirects) {
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Never step down from TLS to plain HTTP on a redirect.
        const bool tls = is_https(*call.url);
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, tls ? "https" : "http,https");
    }
    if (call.method == Method::post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, call.body->data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body->size()));
    }

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        if (receiver.too_large) return transport_failure("answer too large");
        if (receiver.sink_refused) return transport_failure("download stopped by the receiver");
        std::string text = curl_easy_strerror(code);
        if (errbuf[0] != '\0') text += std::string(": ") + errbuf;
        return transport_failure(std::move(text));
    }
    HttpResult result;
    result.transport_ok = true;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = std::move(receiver.body);
    return result;
}

}  // namespace cq::net::detail
