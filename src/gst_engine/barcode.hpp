// Product barcodes: which symbology a code is, whether its check digit is
// right, the key it is looked up and kept unique by, and its drawing.
//
// A code of 8, 12 or 13 digits is an EAN-8 (or a UPC-E, which scanners also
// send as 8 digits), a UPC-A or an EAN-13, and must carry the check digit of
// its symbology; any other code is taken as text (Code 128 and the like) and
// only has to be printable: no blanks inside, no control characters, at most
// kMaxBarcodeChars characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cq {

inline constexpr std::size_t kMaxBarcodeChars = 48;

enum class BarcodeKind { ean8, upce, upca, ean13, text };

// The symbology of a code that passed barcode_problem().
BarcodeKind barcode_kind(std::string_view code);
// "EAN-8", "UPC-E", "UPC-A", "EAN-13", "Code 128".
std::string_view barcode_kind_name(BarcodeKind kind);

// The check digit that completes the first digits of an EAN-8, UPC-A or
// EAN-13 (the weights 3 and 1 from the right); `body` holds digits only.
char gtin_check_digit(std::string_view body);

// Why `code` (already trimmed) cannot be a product's barcode, as a message
// for the user that starts with the field's name; nullopt when it can. The empty code means none and is no
// problem.
std::optional<std::string> barcode_problem(std::string_view code);

// The key a code is found and kept unique by: a UPC-A is the EAN-13 with a
// leading 0 (the same pack, as scanners set up either way send it); any
// other code is itself.
std::string barcode_key(std::string_view code);

// The code drawn by libzint as a standalone SVG in millimetres: bars and the
// human-readable digits, `width_mm` wide and `height_mm` high (the bars
// scaled to fit, the aspect kept). Throws std::invalid_argument with
// libzint's reason when the code cannot be drawn.
std::string barcode_svg(std::string_view code, double width_mm, double height_mm);

}  // namespace cq
