// The drawing of a product's barcode, by libzint: the bars and digits it lays
// out (its vector output), written as SVG.
#include <zint.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "gst_engine/barcode.hpp"

namespace cq {

namespace {

struct SymbolDelete {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zint_symbology(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::ean8:
        case BarcodeKind::ean13: return BARCODE_EANX;
        case BarcodeKind::upce: return BARCODE_UPCE;
        case BarcodeKind::upca: return BARCODE_UPCA;
        case BarcodeKind::text: break;
    }
    return BARCODE_CODE128;
}

std::string number(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    std::string text(buf);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

std::string escaped(const unsigned char* text, int length) {
    std::string out;
    for (int i = 0; i < length && text[i] != 0; ++i) {
        const char c = static_cast<char>(text[i]);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

}  // namespace

std::string barcode_svg(std::string_view code, double width_mm, double height_mm) {
    const std::unique_ptr<zint_symbol, SymbolDelete> symbol(ZBarcode_Create());
    if (!symbol) throw std::runtime_error("libzint could not make a symbol");
    const BarcodeKind kind = barcode_kind(code);
    symbol->symbology = zint_symbology(kind);
    symbol->scale = 1.0f;
    symbol->show_hrt = 1;
    if (kind == BarcodeKind::text) symbol->height = 40.0f;
    // The quiet zones each symbology's rules ask for, which scanners need to
    // find the code.
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const std::string source(kind == BarcodeKind::ean8 ? code.substr(0, 7) : code);
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(source.data()), static_cast<int>(source.size()), 0);
    if (result >= ZINT_ERROR || symbol->vector == nullptr)
        throw std::invalid_argument(std::string("The barcode cannot be drawn: ") + symbol->errtxt);
    const zint_vector& v = *symbol->vector;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width_mm) + "mm\" height=\"" +
                      number(height_mm) + "mm\" viewBox=\"0 0 " + number(v.width) + " " + number(v.height) +
                      "\" shape-rendering=\"crispEdges\">";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/><g fill=\"#000\">";
    for (const zint_vector_rect* r = v.rectangles; r != nullptr; r = r->next) {
        svg += "<rect x=\"" + number(r->x) + "\" y=\"" + number(r->y) + "\" width=\"" + number(r->width) +
               "\" height=\"" + number(r->height) + "\"/>";
    }
    for (const zint_vector_string* s = v.strings; s != nullptr; s = s->next) {
        const char* anchor = s->halign == 1 ? "start" : s->halign == 2 ? "end" : "middle";
        svg += "<text x=\"" + number(s->x) + "\" y=\"" + number(s->y) + "\" font-size=\"" + number(s->fsize) +
               "\" font-family=\"monospace\" text-anchor=\"" + anchor + "\">" + escaped(s->text, s->length) + "</text>";
    }
    svg += "</g></svg>";
    return svg;
}

}  // namespace cq
