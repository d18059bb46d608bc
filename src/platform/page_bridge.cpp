#include "platform/page_bridge.hpp"

#include <nlohmann/json.hpp>

#include "platform/platform.hpp"

namespace cq::window {

std::optional<PageMessage> parse_page_message(std::string_view json) {
    const nlohmann::json message = nlohmann::json::parse(json, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = message.find(key);
        if (it == message.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const std::optional<std::string> action = text("action");
    if (!action) return std::nullopt;
    if (*action == "save-pdf") {
        if (auto file = text("file")) return PageMessage{PageAction::save_pdf, *file};
    } else if (*action == "open-folder") {
        return PageMessage{PageAction::open_folder, {}};
    } else if (*action == "open-external") {
        if (auto url = text("url")) return PageMessage{PageAction::open_external, *url};
    }
    return std::nullopt;
}

std::filesystem::path pdf_folder(const std::filesystem::path& home) {
    return home / "Documents" / "Copperquill";
}

std::filesystem::path pdf_destination(const std::filesystem::path& folder, std::string_view name) {
    constexpr std::string_view reserved = "/\\:*?\"<>|";
    std::string file;
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        file += (c < 0x20 || c == 0x7f || reserved.find(ch) != std::string_view::npos) ? '-' : ch;
    }
    const auto trim = [&](std::string_view junk) {
        const std::size_t first = file.find_first_not_of(junk);
        if (first == std::string::npos) {
            file.clear();
            return;
        }
        file = file.substr(first, file.find_last_not_of(junk) - first + 1);
    };
    trim(" .");  // no hidden file, no "." or ".."
    if (file.size() > 4 && file.ends_with(".pdf")) file.resize(file.size() - 4);
    trim(" .");
    if (file.empty() || file.find_first_not_of('-') == std::string::npos) file = "document";
    return folder / platform::path_from_utf8(file + ".pdf");
}

bool external_address_allowed(std::string_view url) {
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return (url.starts_with("https://") && url.size() > 8) || url.starts_with("mailto:");
}

}  // namespace cq::window
