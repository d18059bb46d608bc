// What the page may ask of the desktop window through its message handler
// ("copperquill"), decided without any toolkit: the message's meaning, where a
// PDF of a document goes, and which outside addresses may be opened.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cq::window {

// The name of the script message handler the page posts to.
inline constexpr const char* page_bridge_name = "copperquill";

enum class PageAction { save_pdf, open_folder, open_external, close_window };

// One message: {"action":"save-pdf","file":"INV-0003.pdf"},
// {"action":"open-folder"}, {"action":"open-external","url":"..."} or
// {"action":"close-window"} (the user agreed to close with unsaved work).
struct PageMessage {
    PageAction action;
    std::string argument;  // the file name or the address; empty for open-folder
};

// The message in a JSON text; nullopt for anything else (not JSON, another
// shape, an unknown action).
std::optional<PageMessage> parse_page_message(std::string_view json);

// The folder printed documents are saved in: "Copperquill" in the user's
// Documents folder (platform::documents_dir on Windows, which follows a
// redirected or OneDrive-backed folder; ~/Documents on Linux).
std::filesystem::path pdf_folder(const std::filesystem::path& documents);

// The longest name part (bytes, before " (n).pdf") of a saved PDF.
inline constexpr std::size_t kMaxPdfStemBytes = 120;
// How many numbered files of one name are tried before giving up.
inline constexpr int kMaxPdfCopies = 999;

// The file a document's PDF is first tried as inside `folder`: the page's name
// reduced to one file name (path separators, control and reserved characters
// become '-'), cut to kMaxPdfStemBytes, ending in ".pdf", never a Windows
// device name (platform/file_names.hpp: "CON.pdf" becomes "CON_.pdf");
// "document.pdf" when nothing usable is left.
std::filesystem::path pdf_destination(const std::filesystem::path& folder, std::string_view name);

// "<stem> (n).pdf" beside `first` ("<stem>.pdf"); `first` itself for n <= 1.
std::filesystem::path pdf_numbered(const std::filesystem::path& first, int n);

// Gives the freshly printed file `written` its name: `first`, else the first
// of "<stem> (2).pdf", "<stem> (3).pdf"... that is free or already holds the
// same sheet (write times aside). Never replaces a file. Returns the name
// used, or nullopt with `error` set; `written` is gone once a name is found.
std::optional<std::filesystem::path> place_pdf(const std::filesystem::path& written, const std::filesystem::path& first,
                                               std::string& error);

// "scheme://host:port" of an http: or https: address; "" for anything else
// (another scheme, user information before the host).
std::string address_origin(std::string_view url);

// Whether the web view may show `url` itself: a page of the program's own
// `origin`, a blob: address of it (the page's own downloads) or about:blank.
// Everything else leaves the program.
bool within_program(std::string_view url, std::string_view origin);

// Addresses the page may have opened outside the program: https: links and
// mailto: messages, without control characters. Anything else (file:, a
// program's own scheme, javascript:) is refused.
bool external_address_allowed(std::string_view url);

}  // namespace cq::window
