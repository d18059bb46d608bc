#include "gst_engine/upi.hpp"

#include "gst_engine/bill_payments.hpp"

#include <qrencode.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace cq {

namespace {

constexpr int kQuietZone = 4;

bool kept_as_is(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '@';
}

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::string percent_encode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept_as_is(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

namespace {

// Grand total less what was paid on the document itself, in paise; 0 when not finite.
std::int64_t due_on_document(const Document& doc) {
    const double paise = std::round(doc.grand_total * 100.0);
    if (!std::isfinite(paise) || paise >= 9e15) return 0;
    return static_cast<std::int64_t>(paise) - paid_on_bill(doc);
}

}  // namespace

std::optional<std::string> upi_amount_due(const Document& doc) {
    if (doc.status == "Cancelled") return std::nullopt;
    return upi_amount_text(due_on_document(doc));
}

std::optional<std::string> upi_amount_text(std::int64_t due_paise) {
    if (due_paise < 1) return std::nullopt;
    std::string cents = std::to_string(due_paise % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return std::to_string(due_paise / 100) + "." + cents;
}

bool offers_upi_payment(const Document& doc) {
    return (doc.doc_type == "sale_invoice" || doc.doc_type == "proforma") && doc.status != "Draft" &&
           doc.status != "Cancelled";
}

std::optional<std::string> upi_payment_uri(const Profile& company, const Document& doc) {
    return upi_payment_uri(company, doc, due_on_document(doc));
}

std::optional<std::string> upi_payment_uri(const Profile& company, const Document& doc, std::int64_t due_paise) {
    if (company.upi_id.empty() || !offers_upi_payment(doc)) return std::nullopt;
    const std::optional<std::string> due = upi_amount_text(due_paise);
    if (!due) return std::nullopt;
    return "upi://pay?pa=" + percent_encode(company.upi_id) + "&pn=" + percent_encode(company.company_name) +
           "&am=" + *due + "&cu=INR&tn=" + percent_encode(doc.invoice_number);
}

std::string qr_svg(std::string_view text) {
    const std::string data(text);  // the encoder wants a terminated string
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeData(
        static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.data()), 0, QR_ECLEVEL_M));
    if (!code) throw std::length_error("text too long for a QR code");
    const int width = code->width;
    const int side = width + 2 * kQuietZone;
    const std::string side_text = std::to_string(side);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + side_text + ' ' + side_text +
                      "\" width=\"" + std::to_string(side * 4) + "\" height=\"" + std::to_string(side * 4) +
                      "\" shape-rendering=\"crispEdges\">"
                      "<rect width=\"" +
                      side_text + "\" height=\"" + side_text + "\" fill=\"#fff\"/><g fill=\"#000\">";
    for (int y = 0; y < width; ++y) {
        const unsigned char* row = code->data + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            if ((row[x] & 1) == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && (row[x] & 1) != 0) ++x;
            svg += "<rect x=\"" + std::to_string(start + kQuietZone) + "\" y=\"" + std::to_string(y + kQuietZone) +
                   "\" width=\"" + std::to_string(x - start) + "\" height=\"1\"/>";
        }
    }
    svg += "</g></svg>";
    return svg;
}

}  // namespace cq
