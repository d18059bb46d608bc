#include "gst_engine/barcode.hpp"

#include <algorithm>

namespace cq {

namespace {

bool all_digits(std::string_view code) {
    return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// UPC-E's 6 digits (between the number system and the check digit) written
// out as the UPC-A they stand for, without its check digit.
std::string upce_expanded(std::string_view code) {
    const char ns = code[0];
    const std::string_view d = code.substr(1, 6);
    std::string body(1, ns);
    switch (d[5]) {
        case '0':
        case '1':
        case '2': body += std::string(d.substr(0, 2)) + d[5] + "0000" + std::string(d.substr(2, 3)); break;
        case '3': body += std::string(d.substr(0, 3)) + "00000" + std::string(d.substr(3, 2)); break;
        case '4': body += std::string(d.substr(0, 4)) + "00000" + d[4]; break;
        default: body += std::string(d.substr(0, 5)) + "0000" + d[5]; break;
    }
    return body;
}

bool upce_valid(std::string_view code) {
    return code.size() == 8 && (code[0] == '0' || code[0] == '1') && gtin_check_digit(upce_expanded(code)) == code[7];
}

bool gtin_valid(std::string_view code) { return gtin_check_digit(code.substr(0, code.size() - 1)) == code.back(); }

}  // namespace

char gtin_check_digit(std::string_view body) {
    int sum = 0, weight = 3;
    for (auto it = body.rbegin(); it != body.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = 4 - weight;
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

BarcodeKind barcode_kind(std::string_view code) {
    if (!all_digits(code)) return BarcodeKind::text;
    switch (code.size()) {
        case 8: return gtin_valid(code) || !upce_valid(code) ? BarcodeKind::ean8 : BarcodeKind::upce;
        case 12: return BarcodeKind::upca;
        case 13: return BarcodeKind::ean13;
        default: return BarcodeKind::text;
    }
}

std::string_view barcode_kind_name(BarcodeKind kind) {
    switch (kind) {
        case BarcodeKind::ean8: return "EAN-8";
        case BarcodeKind::upce: return "UPC-E";
        case BarcodeKind::upca: return "UPC-A";
        case BarcodeKind::ean13: return "EAN-13";
        case BarcodeKind::text: break;
    }
    return "Code 128";
}

std::optional<std::string> barcode_problem(std::string_view code) {
    if (code.empty()) return std::nullopt;
    if (code.size() > kMaxBarcodeChars)
        return "barcode has at most " + std::to_string(kMaxBarcodeChars) + " characters";
    for (unsigned char c : code)
        if (c <= ' ' || c == 0x7f)
            return std::string("barcode holds no blanks or control characters: \"") + std::string(code) + "\"";
    if (!all_digits(code) || (code.size() != 8 && code.size() != 12 && code.size() != 13)) return std::nullopt;
    if (gtin_valid(code) || (code.size() == 8 && upce_valid(code))) return std::nullopt;
    const std::string_view name = code.size() == 8 ? "EAN-8" : code.size() == 12 ? "UPC-A" : "EAN-13";
    return "barcode " + std::string(code) + " is not a valid " + std::string(name) + ": its last digit should be " +
           gtin_check_digit(code.substr(0, code.size() - 1)) + ", not " + code.back() +
           " (check that it was typed or scanned in full)";
}

std::string barcode_key(std::string_view code) {
    if (code.size() == 12 && all_digits(code)) return "0" + std::string(code);
    return std::string(code);
}

}  // namespace cq
