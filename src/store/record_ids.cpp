#include "store/record_ids.hpp"

namespace cq {
namespace {

constexpr bool id_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool id_chars(std::string_view text) {
    if (text.empty() || text.size() > kMaxIdChars) return false;
    for (const char c : text)
        if (!id_char(c)) return false;
    return true;
}

const std::string kCharacters =
    " followed by 1 to " + std::to_string(kMaxIdChars) + " characters of A-Z, a-z, 0-9, _ and -";

}  // namespace

bool follows_id_rule(std::string_view prefix, std::string_view id) {
    return id.starts_with(prefix) && id_chars(id.substr(prefix.size()));
}

std::optional<std::string> new_record_id_problem(std::string_view prefix, std::string_view id) {
    if (id.empty() || follows_id_rule(prefix, id)) return std::nullopt;
    return "id must be \"" + std::string(prefix) + "\"" + kCharacters + ", or empty for the server to make one";
}

std::optional<std::string> new_line_id_problem(std::string_view id) {
    if (id.empty() || id_chars(id)) return std::nullopt;
    return "id must be 1 to " + std::to_string(kMaxIdChars) + " characters of A-Z, a-z, 0-9, _ and -, or empty";
}

}  // namespace cq
