#include "platform/page_opener.hpp"

#include <cstdio>
#include <system_error>

#include "platform/platform.hpp"
#include "platform/private_folder.hpp"

namespace cq::platform {

namespace {

std::string html_attribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

bool open_address_privately(const std::string& url, const std::filesystem::path& private_dir) {
    if (private_dir.empty() || make_private_folder(private_dir).outcome != FolderCheck::private_to_user) return false;
    const std::filesystem::path page = private_dir / "open-copperquill.html";
    const std::string address = html_attribute(url);
    const std::string text =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Copperquill</title>"
        "<meta http-equiv=\"refresh\" content=\"0;url=" +
        address + "\"></head><body><p><a href=\"" + address + "\">Open Copperquill</a></p></body></html>\n";
    std::FILE* f = open_file(page, "w");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written) return false;
    std::error_code ignored;
    std::filesystem::permissions(page, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ignored);
    return open_in_browser(path_to_utf8(page));
}

}  // namespace cq::platform
