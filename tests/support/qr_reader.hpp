// Reads a QR code drawn as SVG by an independent decoder: the dark <rect>
// elements are painted into a greyscale picture (PGM), which zbarimg decodes.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "platform/platform_name.hpp"
#include "support/command_output.hpp"

namespace cq::test {

// The picture the SVG draws, one byte per module (0 dark, 255 light), from its
// viewBox and the rects inside the dark group; the background rect is white.
struct ModulePicture {
    int side = 0;
    std::vector<unsigned char> pixels;
};

inline ModulePicture paint_modules(const std::string& svg) {
    ModulePicture pic;
    std::smatch m;
    if (!std::regex_search(svg, m, std::regex(R"re(viewBox="0 0 (\d+) (\d+)")re"))) return pic;
    pic.side = std::stoi(m[1]);
    pic.pixels.assign(static_cast<std::size_t>(pic.side) * pic.side, 255);
    const std::size_t dark = svg.find("<g fill=\"#000\">");
    if (dark == std::string::npos) return pic;
    const std::regex rect(R"re(<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)"/>)re");
    const std::string body = svg.substr(dark);
    for (std::sregex_iterator it(body.begin(), body.end(), rect), end; it != end; ++it) {
        const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]);
        const int w = std::stoi((*it)[3]), h = std::stoi((*it)[4]);
        for (int yy = y; yy < y + h && yy < pic.side; ++yy)
            for (int xx = x; xx < x + w && xx < pic.side; ++xx)
                pic.pixels[static_cast<std::size_t>(yy) * pic.side + xx] = 0;
    }
    return pic;
}

// The text zbarimg reads from the SVG's QR code; empty when it finds none.
// zbarimg, which reads the codes, is a Linux program.
inline bool qr_reader_available() { return platform::name == "Linux"; }

inline std::string decode_qr_svg(const std::string& svg) {
    const ModulePicture pic = paint_modules(svg);
    if (pic.side == 0) return {};
    constexpr int kScale = 6;
    const int side = pic.side * kScale;
    std::random_device rd;
    const auto file = std::filesystem::temp_directory_path() / ("cq-qr-" + std::to_string(rd()) + ".pgm");
    {
        std::ofstream out(file, std::ios::binary);
        out << "P5\n" << side << ' ' << side << "\n255\n";
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                out.put(static_cast<char>(pic.pixels[static_cast<std::size_t>(y / kScale) * pic.side + x / kScale]));
    }
    std::string text = command_output("zbarimg --raw -q -Sdisable -Sqrcode.enable '" + file.string() + "' 2>/dev/null");
    std::filesystem::remove(file);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace cq::test
