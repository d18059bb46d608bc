#include "api/query_params.hpp"

#include <algorithm>

#include "api/http_types.hpp"
#include "platform/utf8.hpp"
#include "store/json_read.hpp"

namespace cq {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plus_is_space) {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string decode_query_component(std::string_view text) { return percent_decode(text, true); }

std::string decode_path(std::string_view path) { return percent_decode(path, false); }

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        const std::size_t eq = part.find('=');
        if (decode_query_component(part.substr(0, eq)) == name) {
            if (eq == std::string_view::npos) return std::string();
            const std::string_view raw = part.substr(eq + 1);
            std::string value = decode_query_component(raw);
            // A '%' left undecoded was not followed by two hex digits.
            const bool stray_percent =
                std::count(raw.begin(), raw.end(), '%') != static_cast<std::ptrdiff_t>(raw.size() - value.size()) / 2;
            if (stray_percent || !valid_utf8(value))
                throw Failure(FailureKind::refused,
                              std::string(name) + " is not valid text: use percent-encoded UTF-8");
            return value;
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::size_t whole_number_param(std::string_view query, std::string_view name, std::size_t fallback, std::size_t max) {
    const std::optional<std::string> text = query_param(query, name);
    if (!text) return fallback;
    std::size_t value = 0;
    bool valid = !text->empty() && text->size() <= 9;
    for (char c : *text) {
        valid = valid && c >= '0' && c <= '9';
        if (valid) value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (!valid || value > max)
        throw Failure(FailureKind::refused,
                      std::string(name) + " must be a whole number from 0 to " + std::to_string(max));
    return value;
}

std::vector<std::string> list_param(std::string_view query, std::string_view name) {
    const std::string text = query_param(query, name).value_or("");
    std::vector<std::string> values;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        std::string value = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!value.empty()) values.push_back(std::move(value));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return values;
}

}  // namespace cq
