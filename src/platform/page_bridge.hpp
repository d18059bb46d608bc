// What the page may ask of the desktop window through its message handler
// ("copperquill"), decided without any toolkit: the message's meaning, where a
// PDF of a document goes, and which outside addresses may be opened.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cq::window {

// The name of the script message handler the page posts to.
inline constexpr const char* page_bridge_name = "copperquill";

enum class PageAction { save_pdf, open_folder, open_external };

// One message: {"action":"save-pdf","file":"INV-0003.pdf"},
// {"action":"open-folder"} or {"action":"open-external","url":"..."}.
struct PageMessage {
    PageAction action;
    std::string argument;  // the file name or the address; empty for open-folder
};

// The message in a JSON text; nullopt for anything else (not JSON, another
// shape, an unknown action).
std::optional<PageMessage> parse_page_message(std::string_view json);

// The folder printed documents are saved in: ~/Documents/Copperquill.
std::filesystem::path pdf_folder(const std::filesystem::path& home);

// The file a document's PDF is written to inside `folder`: the page's name
// reduced to one file name (path separators, control and reserved characters
// become '-'), ending in ".pdf"; "document.pdf" when nothing usable is left.
std::filesystem::path pdf_destination(const std::filesystem::path& folder, std::string_view name);

// Addresses the page may have opened outside the program: https: links and
// mailto: messages, without control characters. Anything else (file:, a
// program's own scheme, javascript:) is refused.
bool external_address_allowed(std::string_view url);

}  // namespace cq::window
