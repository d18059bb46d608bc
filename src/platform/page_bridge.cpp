#include "platform/page_bridge.hpp"

#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/file_names.hpp"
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
    } else if (*action == "close-window") {
        return PageMessage{PageAction::close_window, {}};
    }
    return std::nullopt;
}

std::filesystem::path pdf_folder(const std::filesystem::path& documents) { return documents / "Copperquill"; }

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
    // Cut to a length every file system takes (encrypted home folders allow
    // 143 bytes), on a character boundary, leaving room for " (n).pdf".
    if (file.size() > kMaxPdfStemBytes) {
        std::size_t cut = kMaxPdfStemBytes;
        while (cut > 0 && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80) --cut;
        file.resize(cut);
        trim(" .");
    }
    if (file.empty() || file.find_first_not_of('-') == std::string::npos) file = "document";
    return folder / platform::path_from_utf8(platform::portable_file_name(file + ".pdf"));
}

std::filesystem::path pdf_numbered(const std::filesystem::path& first, int n) {
    if (n <= 1) return first;
    // Appended to the stem as a path, so its letters never pass through the
    // system's narrow code page (Windows).
    std::filesystem::path name = first.stem();
    name += " (" + std::to_string(n) + ").pdf";
    return first.parent_path() / name;
}

namespace {

// The file's bytes without the times a PDF writer stamps into it, so that the
// same sheet saved twice compares equal.
std::optional<std::string> pdf_content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    for (const std::string_view key : {"/CreationDate (", "/ModDate ("}) {
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            const std::size_t value = at + key.size();
            const std::size_t close = text.find(')', value);
            if (close == std::string::npos || close - value > 64) continue;
            text.erase(value, close - value);
        }
    }
    return text;
}

}  // namespace

std::optional<std::filesystem::path> place_pdf(const std::filesystem::path& written, const std::filesystem::path& first,
                                               std::string& error) {
    const std::optional<std::string> ours = pdf_content(written);
    if (!ours) {
        error = "cannot read the printed file " + written.string();
        return std::nullopt;
    }
    for (int n = 1; n <= kMaxPdfCopies; ++n) {
        const std::filesystem::path target = pdf_numbered(first, n);
        // A hard link never replaces a file: it fails when the name is taken.
        std::error_code link_error;
        std::filesystem::create_hard_link(written, target, link_error);
        if (!link_error) {
            std::error_code ec;
            std::filesystem::remove(written, ec);
            return target;
        }
        if (link_error != std::errc::file_exists && !std::filesystem::exists(target)) {
            error = "cannot write " + target.string() + ": " + link_error.message();
            return std::nullopt;
        }
        if (pdf_content(target) == ours) {  // this very sheet was saved before
            std::error_code ec;
            std::filesystem::remove(written, ec);
            return target;
        }
    }
    error = "too many files named " + first.filename().string();
    return std::nullopt;
}

std::string address_origin(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return {};
    const std::string_view scheme = url.substr(0, scheme_end);
    if (scheme != "http" && scheme != "https") return {};
    const std::size_t host = scheme_end + 3;
    const std::size_t end = std::min(url.find_first_of("/?#", host), url.size());
    const std::string_view authority = url.substr(host, end - host);
    if (authority.empty() || authority.find_first_of("@\\") != std::string_view::npos) return {};
    for (const char ch : authority) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return {};
    }
    return std::string(url.substr(0, end));
}

bool within_program(std::string_view url, std::string_view origin) {
    if (origin.empty()) return false;
    if (url == "about:blank") return true;
    if (url.starts_with("blob:")) url.remove_prefix(5);
    return address_origin(url) == origin;
}

bool external_address_allowed(std::string_view url) {
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return (url.starts_with("https://") && url.size() > 8) || url.starts_with("mailto:");
}

}  // namespace cq::window
