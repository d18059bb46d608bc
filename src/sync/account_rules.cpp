/*
 * Turns what the user typed and what the cloud answered into plain values: ids, names, addresses,
 * request bodies and messages. Nothing here sends a request or keeps state; each function works
 * from its arguments alone. Trimming steps over whole UTF-8 characters with the helpers at the
 * top, and the login address is built on the same base that the data address reduces to.
 */
#include "sync/account_rules.hpp"

#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "sync/cloud_payloads.hpp"

namespace cq::account {
namespace {

// Unicode White_Space code points.
bool is_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the UTF-8 sequence starting at a lead byte (1 for anything odd).
std::size_t seq_len(unsigned char lead) {
    // Tested from the highest threshold down, since a four-byte lead also passes the lower tests.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The caller must have checked that len bytes exist from pos. Example: C2 A0 gives 2 << 6 | 0x20 =
// 0xA0, the no-break space.
std::uint32_t decode(std::string_view s, std::size_t pos, std::size_t len) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    switch (len) {
        case 2: return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
        case 3: return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
        case 4: return (b(0) & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
        default: return b(0);
    }
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Walks down one key at a time; a missing key, a step into a non-object or a final value that is
// not a string all give "".
std::string text_at(const cloud::Json& j, std::initializer_list<const char*> path) {
    const cloud::Json* node = &j;
    for (const char* key : path) {
        if (!node->is_object()) return {};
        const auto it = node->find(key);
        if (it == node->end()) return {};
        node = &*it;
    }
    return node->is_string() ? node->get<std::string>() : std::string();
}

}  // namespace

std::string offline_identity(std::string_view email) {
    std::string id = "usr_";
    for (char c : email) id += (c == '@' || c == '.') ? '_' : c;
    return id;
}

// Without an '@', find gives npos and the whole text is the name.
std::string display_name(std::string_view email) { return std::string(email.substr(0, email.find('@'))); }

std::string cloud_base(std::string_view url) {
    // 9 is the length of "/api/data". Removing it first lets the loop also take slashes that stood
    // before it: "host//api/data" becomes "host".
    if (ends_with(url, "/api/data")) url.remove_suffix(9);
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

std::string login_url(std::string_view url) { return cloud_base(url) + "/api/auth/login"; }

std::string trim_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const std::size_t len = seq_len(static_cast<unsigned char>(s[begin]));
        // The length test comes first, so a sequence cut off by the end of the text is never
        // decoded past it.
        if (begin + len > s.size() || !is_space(decode(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;  // back up to the lead byte of the last character
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        const std::size_t len = end - start;
        // The lead byte must announce exactly the bytes backed over; otherwise the tail is
        // malformed and trimming stops there. E3 80 80 passes as three bytes and decodes to
        // 0x3000, a space.
        if (seq_len(static_cast<unsigned char>(s[start])) != len || !is_space(decode(s, start, len))) break;
        end = start;
    }
    return std::string(s.substr(begin, end - begin));
}

LoginAnswer read_login_answer(std::string_view body) {
    cloud::Json j;
    try {
        j = cloud::Json::parse(body);
    } catch (const cloud::Json::parse_error& e) {
        // Only text that is not JSON throws; valid JSON lacking a field gives "" for it, so
        // callers must check for empty values.
        throw std::runtime_error(e.what());
    }
    return {text_at(j, {"data", "user", "id"}), text_at(j, {"data", "user", "full_name"}),
            text_at(j, {"data", "session", "access_token"})};
}

std::string login_request_body(const std::string& email, const std::string& password) {
    return cloud::dump(cloud::Json{{"email", email}, {"password", password}});
}

std::string online_link_message(std::string_view email) {
    return "Logged in and linked cloud account: " + std::string(email);
}

std::string offline_link_message(std::string_view email) {
    return "Account " + std::string(email) +
           " saved locally in offline mode. Sync will run automatically when internet "
           "connection is available.";
}

std::string refused_login_message(long status) {
    return "The cloud refused the login (status " + std::to_string(status) +
           "): check the e-mail address, password and cloud address. Nothing was changed.";
}

}  // namespace cq::account
