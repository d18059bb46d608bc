#include "platform/http_client.hpp"

#include <cctype>

#include "platform/http_call.hpp"

namespace cq::net {

namespace detail {

bool header_safe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

bool has_header(const Headers& headers, std::string_view name) {
    for (const auto& [k, v] : headers) {
        if (k.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < k.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(k[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return true;
    }
    return false;
}

HttpResult transport_failure(std::string text) {
    HttpResult r;
    r.transport_ok = false;
    r.error = std::move(text);
    return r;
}

bool is_https(const std::string& url) {
    std::string scheme = url.substr(0, 8);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https://";
}

}  // namespace detail

using detail::Call;
using detail::Method;

HttpResult get(const std::string& url, const Headers& headers, long timeout_ms, bool follow_redirects) {
    Call call;
    call.url = &url;
    call.headers = &headers;
    call.timeout_ms = timeout_ms;
    call.follow_redirects = follow_redirects;
    return detail::perform(call);
}

HttpResult post_json(const std::string& url, const std::string& json_body, const Headers& headers, long timeout_ms) {
    Call call;
    call.method = Method::post;
    call.url = &url;
    call.body = &json_body;
    call.headers = &headers;
    call.timeout_ms = timeout_ms;
    return detail::perform(call);
}

HttpResult download(const std::string& url, long timeout_ms,
                    const std::function<bool(const char* data, std::size_t size)>& sink) {
    const Headers none;
    Call call;
    call.url = &url;
    call.headers = &none;
    call.timeout_ms = timeout_ms;
    call.follow_redirects = true;
    call.sink = &sink;
    return detail::perform(call);
}

}  // namespace cq::net
