#include "api/http_types.hpp"

#include "platform/file_names.hpp"
#include "store/json_write.hpp"

namespace cq {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

Response framed(int status, std::string_view content_type, std::string_view cache_control, std::string body) {
    Response r;
    r.status = status;
    r.headers = {{"Content-Type", std::string(content_type)}, {"Cache-Control", std::string(cache_control)}};
    r.body = std::move(body);
    return r;
}

// Messages can carry bytes from a request (a reader's error about its input);
// invalid UTF-8 is replaced by U+FFFD so the error body is always valid JSON.
std::string valid_text(std::string_view s) {
    if (valid_utf8(s)) return std::string(s);
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 1;
        while (len <= 4 && i + len <= s.size() && !valid_utf8(s.substr(i, len))) ++len;
        if (len <= 4 && i + len <= s.size()) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

}  // namespace

Response Response::json(int status, std::string body) { return framed(status, kJsonType, "no-cache", std::move(body)); }

Response Response::error(int status, std::string_view message) {
    std::string body = "{\"error\":";
    write_json_string(body, valid_text(message));
    body += '}';
    return json(status, std::move(body));
}

Response Response::success() { return json(200, "{\"success\":true}"); }

Response Response::page_asset(std::string_view content_type, std::string body) {
    return framed(200, content_type, "no-cache", std::move(body));
}

Response Response::image_asset(std::string_view content_type, std::string body) {
    return framed(200, content_type, "public, max-age=86400", std::move(body));
}

Response Response::attachment(std::string_view content_type, std::string_view file_name, std::string body) {
    std::string name(file_name);
    for (char& c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) c = '_';
    }
    name = platform::portable_file_name(name);
    Response r = framed(200, content_type, "no-cache", std::move(body));
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return r;
}

Response Response::drawn_image(std::string_view content_type, std::string body) {
    return framed(200, content_type, "no-cache", std::move(body));
}

}  // namespace cq
