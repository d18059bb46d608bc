#include <gtest/gtest.h>

#include "platform/page_bridge.hpp"
#include "platform/platform.hpp"

namespace cq::window {
namespace {

TEST(PageMessage, ReadsTheThreeActionsAndNothingElse) {
    const struct {
        const char* json;
        std::optional<PageAction> action;
        const char* argument;
    } cases[] = {
        {R"({"action":"save-pdf","file":"INV-0003.pdf"})", PageAction::save_pdf, "INV-0003.pdf"},
        {R"({"action":"open-folder","file":"/tmp/x.pdf"})", PageAction::open_folder, ""},
        {R"({"url":"https://wa.me/919000000001?text=x","action":"open-external"})", PageAction::open_external,
         "https://wa.me/919000000001?text=x"},
        {R"({"action":"save-pdf"})", std::nullopt, ""},
        {R"({"action":"save-pdf","file":7})", std::nullopt, ""},
        {R"({"action":"format-disk"})", std::nullopt, ""},
        {R"(["save-pdf"])", std::nullopt, ""},
        {"save-pdf", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto message = parse_page_message(c.json);
        ASSERT_EQ(message.has_value(), c.action.has_value()) << c.json;
        if (!message) continue;
        EXPECT_EQ(message->action, *c.action) << c.json;
        EXPECT_EQ(message->argument, c.argument) << c.json;
    }
}

TEST(PdfDestination, OneFileNameInsideTheFolder) {
    const std::filesystem::path folder = pdf_folder("/home/asha");
    EXPECT_EQ(folder, std::filesystem::path("/home/asha/Documents/Copperquill"));
    const struct {
        const char* name;
        const char* file;
    } cases[] = {
        {"INV-0003.pdf", "INV-0003.pdf"},
        {"INV-0003", "INV-0003.pdf"},
        {"INV/24-25/0003.pdf", "INV-24-25-0003.pdf"},
        {"../../.bashrc", "-..-.bashrc.pdf"},
        {"..", "document.pdf"},
        {" . ", "document.pdf"},
        {"", "document.pdf"},
        {"///", "document.pdf"},
        {"a\nb\x7f:c*?.pdf", "a-b--c--.pdf"},
        {"Bill 12 (Kāveri).pdf", "Bill 12 (Kāveri).pdf"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = pdf_destination(folder, c.name);
        EXPECT_EQ(path.parent_path(), folder) << c.name;
        EXPECT_EQ(platform::path_to_utf8(path.filename()), c.file) << c.name;
    }
}

TEST(ExternalAddress, OnlyWebLinksAndMail) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://wa.me/919000000001?text=INV-0003", true},
        {"mailto:accounts@example.in?subject=INV-0003", true},
        {"mailto:", true},
        {"https://", false},
        {"http://wa.me/91900", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"--help", false},
        {"https://wa.me/\n--version", false},
    };
    for (const auto& c : cases) EXPECT_EQ(external_address_allowed(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace cq::window
