// Transport-free request and response types. Handlers take a Request and
// return a Response; nothing here knows about sockets or httplib.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/utf8.hpp"
#include "store/store.hpp"

namespace cq {

struct Request {
    std::string method;  // "GET", "POST", "DELETE", ...
    std::string target;  // as sent: path and query
    std::string path;    // target up to the first '?', not decoded
    std::string query;   // after the first '?', without it
    std::string body;    // raw bytes as received
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // {"status"..., Content-Type JSON, Cache-Control no-cache}
    static Response json(int status, std::string body);
    static Response json(std::string body) { return json(200, std::move(body)); }
    // {"error":"<message escaped>"}
    static Response error(int status, std::string_view message);
    // {"success":true}
    static Response success();
    static Response page_asset(std::string_view content_type, std::string body);
    static Response image_asset(std::string_view content_type, std::string body);
    // A picture drawn from the store (not cached: the data behind it changes).
    static Response drawn_image(std::string_view content_type, std::string body);
    // A file to save: Content-Disposition "attachment" with the file name
    // (characters other than A-Z a-z 0-9 . _ - become "_"), no-cache.
    static Response attachment(std::string_view content_type, std::string_view file_name, std::string body);
};

// Decodes a request body as one record: refused with "stream did not contain
// valid UTF-8" for bytes that are not UTF-8, refused with the reader's message
// for JSON that does not decode. (A handler's expected failures are Failures,
// store/failure_kind.hpp, answered by the dispatcher with their status.)
template <Record R>
R decode_body(const Request& req) {
    if (!valid_utf8(req.body)) throw Failure(FailureKind::refused, "stream did not contain valid UTF-8");
    try {
        return read_json<R>(req.body);
    } catch (const JsonError& e) {
        throw Failure(FailureKind::refused, e.what());
    }
}

}  // namespace cq
