// The HTTP client's three calls as one request record, for the implementation
// of each system (linux/http_client.cpp, windows/http_client.cpp), which
// provides perform(); http_client.cpp holds the calls and the shared checks.
#pragma once

#include <string>
#include <string_view>

#include "platform/http_client.hpp"

namespace cq::net::detail {

// Answers of get/post are held in memory; anything bigger is not one of ours.
inline constexpr std::size_t kMaxBodyBytes = 32u * 1024u * 1024u;
inline constexpr long kMaxRedirects = 5;

enum class Method { get, post };

struct Call {
    Method method = Method::get;
    const std::string* url = nullptr;
    const std::string* body = nullptr;  // post only
    const Headers* headers = nullptr;
    long timeout_ms = 0;
    bool follow_redirects = false;
    const std::function<bool(const char*, std::size_t)>* sink = nullptr;
};

// Sends the request and collects the answer; each system has its own.
HttpResult perform(const Call& call);

// A header name or value holding CR or LF would smuggle in further lines.
bool header_safe(const std::string& s);
bool has_header(const Headers& headers, std::string_view name);
HttpResult transport_failure(std::string text);
// "https://" in any letter case.
bool is_https(const std::string& url);

}  // namespace cq::net::detail
