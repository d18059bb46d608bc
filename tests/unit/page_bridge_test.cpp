#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/page_bridge.hpp"
#include "platform/platform.hpp"
#include "unit/store_fixtures.hpp"

namespace cq::window {
namespace {

TEST(PageMessage, ReadsTheFourActionsAndNothingElse) {
    const struct {
        const char* json;
        std::optional<PageAction> action;
        const char* argument;
    } cases[] = {
        {R"({"action":"save-pdf","file":"INV-0003.pdf"})", PageAction::save_pdf, "INV-0003.pdf"},
        {R"({"action":"open-folder","file":"/tmp/x.pdf"})", PageAction::open_folder, ""},
        {R"({"url":"https://wa.me/919000000001?text=x","action":"open-external"})", PageAction::open_external,
         "https://wa.me/919000000001?text=x"},
        {R"({"action":"close-window"})", PageAction::close_window, ""},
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
    const std::filesystem::path folder = pdf_folder("/home/asha/Documents");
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
        // Windows device names, which would open the device instead of a file.
        {"CON.pdf", "CON_.pdf"},
        {"nul", "nul_.pdf"},
        {"Com1.pdf.", "Com1_.pdf"},
        {"lpt9.tar.pdf", "lpt9_.tar.pdf"},
        {"aux .pdf", "aux_.pdf"},
        {"CONTRACT.pdf", "CONTRACT.pdf"},
        {"Sale-Invoice-INV-1-CON.pdf", "Sale-Invoice-INV-1-CON.pdf"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path path = pdf_destination(folder, c.name);
        EXPECT_EQ(path.parent_path(), folder) << c.name;
        EXPECT_EQ(platform::path_to_utf8(path.filename()), c.file) << c.name;
    }
}

TEST(PdfDestination, LongNamesAreCutOnACharacterBoundary) {
    const std::filesystem::path folder = "/home/asha/Documents/Copperquill";
    // Characters of 2 and 3 bytes, so the cut falls inside one unless it backs up.
    const struct {
        std::string name;
        std::string stem;
    } cases[] = {
        {std::string(300, 'a') + ".pdf", std::string(kMaxPdfStemBytes, 'a')},
        {std::string(kMaxPdfStemBytes - 1, 'a') + "\u0101\u0101", std::string(kMaxPdfStemBytes - 1, 'a')},
        {"Purchase-101-" +
             [] {
                 std::string s;
                 for (int i = 0; i < 80; ++i) s += "\u0915";
                 return s;
             }(),
         ""},
        {std::string(kMaxPdfStemBytes - 1, 'b') + " . tail", std::string(kMaxPdfStemBytes - 1, 'b')},
    };
    for (const auto& c : cases) {
        const std::string file = platform::path_to_utf8(pdf_destination(folder, c.name).filename());
        SCOPED_TRACE(file);
        ASSERT_TRUE(file.ends_with(".pdf"));
        const std::string stem = file.substr(0, file.size() - 4);
        EXPECT_LE(stem.size(), kMaxPdfStemBytes);
        EXPECT_LE(
            platform::path_to_utf8(pdf_numbered(folder / platform::path_from_utf8(file), kMaxPdfCopies).filename())
                .size(),
            143u);
        if (!c.stem.empty()) {
            EXPECT_EQ(stem, c.stem);
        }
        EXPECT_EQ(c.name.substr(0, stem.size()), stem) << "a cut prefix of what was asked";
        if (stem.size() < c.name.size()) {  // cut before a character, never inside one
            EXPECT_NE(static_cast<unsigned char>(c.name[stem.size()]) & 0xC0, 0x80) << "a broken character";
        }
    }
}

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_all(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Supplier bill numbers repeat across suppliers: a new sheet never replaces
// another file; the same sheet saved again (only its stamped time differs)
// keeps its one file.
TEST(PlacePdf, NeverReplacesAnotherFile) {
    test::TempDir dir;
    const std::filesystem::path first = dir.path / "Purchase-101-Supplier-B.pdf";
    const auto sheet = [](const std::string& body, const std::string& when) {
        return "%PDF-1.5\n" + body + "\n<< /Producer (cairo)\n   /CreationDate (D:" + when + ")\n>>\n";
    };
    const struct {
        const char* name;
        std::string content;
        const char* expected;
    } steps[] = {
        {"first save", sheet("bill of B", "20261215101010+05'30"), "Purchase-101-Supplier-B.pdf"},
        {"same sheet, later", sheet("bill of B", "20261215111111+05'30"), "Purchase-101-Supplier-B.pdf"},
        {"other content", sheet("bill of B, edited", "20261215121212+05'30"), "Purchase-101-Supplier-B (2).pdf"},
        {"yet another", sheet("bill of B, edited again", "20261215131313+05'30"), "Purchase-101-Supplier-B (3).pdf"},
        {"the edited one again", sheet("bill of B, edited", "20261216090909+05'30"), "Purchase-101-Supplier-B (2).pdf"},
    };
    std::map<std::string, std::string> kept;  // file name -> content it must keep
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const std::filesystem::path written = dir.path / ".printing-1.pdf";
        write_all(written, step.content);
        std::string error;
        const auto placed = place_pdf(written, first, error);
        ASSERT_TRUE(placed) << error;
        EXPECT_EQ(placed->filename().string(), step.expected);
        EXPECT_FALSE(std::filesystem::exists(written));
        kept.emplace(step.expected, step.content);  // the first content under a name stays
        for (const auto& [name, content] : kept) EXPECT_EQ(read_all(dir.path / name), content) << name;
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path)) ++files;
    EXPECT_EQ(files, kept.size()) << "no stray printing files";

    // A folder that cannot be written is an error, not a lost sheet.
    const std::filesystem::path written = dir.path / ".printing-2.pdf";
    write_all(written, sheet("c", "1"));
    std::string error;
    EXPECT_FALSE(place_pdf(written, dir.path / "missing" / "x.pdf", error));
    EXPECT_NE(error, "");
}

// The window shows its own loopback address and nothing else; look-alike
// addresses must not pass for it.
TEST(ProgramOrigin, OnlyTheProgramsOwnPages) {
    const std::string origin = address_origin("http://127.0.0.1:19280");
    EXPECT_EQ(origin, "http://127.0.0.1:19280");
    const struct {
        const char* url;
        bool within;
    } cases[] = {
        {"http://127.0.0.1:19280", true},
        {"http://127.0.0.1:19280/", true},
        {"http://127.0.0.1:19280/?view=sales#top", true},
        {"http://127.0.0.1:19280#x", true},
        {"blob:http://127.0.0.1:19280/5d1c-77", true},
        {"about:blank", true},
        {"http://127.0.0.1:1928/", false},
        {"http://127.0.0.1:192801/", false},
        {"http://127.0.0.1:19280@evil.example/", false},
        {"http://127.0.0.1:19280.evil.example/", false},
        {"https://127.0.0.1:19280/", false},
        {"http://localhost:19280/", false},
        {"blob:https://evil.example/5d1c", false},
        {"file:///home/asha/Documents/Copperquill/INV-0001.pdf", false},
        {"data:text/html,<h1>invoice</h1>", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(within_program(c.url, origin), c.within) << c.url;
    EXPECT_FALSE(within_program("http://127.0.0.1:19280/", "")) << "no origin, nothing shown";
    EXPECT_EQ(address_origin("ftp://127.0.0.1/"), "");
    EXPECT_EQ(address_origin("http://user@127.0.0.1:19280/"), "");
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
