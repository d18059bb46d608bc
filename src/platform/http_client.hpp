// Outgoing HTTP(S): the one client used by the sync and the updater, through
// libcurl on Linux (linux/http_client.cpp) and WinHTTP on Windows. TLS
// verification is always on; proxies come from the system's settings (on
// Linux the environment, as libcurl reads it). Header values are never logged
// (they carry the token).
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

// `timeout_ms` bounds the whole request, connection included (0: no limit).
// Only http:// and https:// addresses are accepted. Header names or values
// holding CR or LF are refused as a transport failure. An answer body larger
// than 32 MiB is a transport failure ("answer too large").

// GET; with `follow_redirects` follows up to 5 redirects (never from https://
// down to http://), else the first answer is the result.
HttpResult get(const std::string& url, const Headers& headers, long timeout_ms, bool follow_redirects = true);
// POST of a JSON body; "Content-Type: application/json" is added unless the
// caller gives a Content-Type. Redirects are not followed.
HttpResult post_json(const std::string& url, const std::string& json_body, const Headers& headers, long timeout_ms);

// Streams a GET body to `sink` in blocks as they arrive; `sink` returns false
// to abort (a transport failure). Redirects are followed as by get(). Only the body of a
// 2xx answer reaches `sink`; the result's body stays empty.
HttpResult download(const std::string& url, long timeout_ms,
                    const std::function<bool(const char* data, std::size_t size)>& sink);

}  // namespace cq::net
