// Outgoing HTTP(S) through libcurl: the one client used by the sync and the
// updater. TLS verification is always on; proxies come from the environment as
// libcurl reads them. Header values are never logged (they carry the token).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cq::net {

struct HttpResult {
    bool transport_ok = false;  // false: no answer (DNS, connect, TLS, time-out)
    std::string error;          // transport failure text when !transport_ok
    long status = 0;            // HTTP status when transport_ok
    std::string body;
    bool ok() const { return transport_ok && status >= 200 && status < 300; }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

HttpResult get(const std::string& url, const Headers& headers, long timeout_ms);
HttpResult post_json(const std::string& url, const std::string& json_body, const Headers& headers,
                     long timeout_ms);

// Streams a GET body to `sink` in blocks as they arrive; `sink` returns false
// to abort. The result's body stays empty.
HttpResult download(const std::string& url, long timeout_ms,
                    const std::function<bool(const char* data, std::size_t size)>& sink);

}  // namespace cq::net
