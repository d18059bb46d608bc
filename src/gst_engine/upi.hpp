// UPI payment requests: the upi://pay link a payer's app opens for what is
// still due on a document, and the QR code of that link as an SVG picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// Percent-encodes a query value: letters, digits, "-._~" and "@" stay as they
// are, every other byte (UTF-8 included) becomes %XX with upper-case hex; a
// space is "%20", never "+".
std::string percent_encode(std::string_view value);

// What is still due: grand total less the payment received, in paise-exact
// two-decimal form ("1180.00"); nullopt when nothing is due or the document is
// cancelled.
std::optional<std::string> upi_amount_due(const Document& doc);
// The same for a balance known in paise (a bill's balance after receipts and
// notes): nullopt when it is below one paisa.
std::optional<std::string> upi_amount_text(std::int64_t due_paise);

// upi://pay?pa=<upi id>&pn=<company name>&am=<due>&cu=INR&tn=<document number>,
// each value percent-encoded; nullopt when the company has no UPI id or
// nothing is due.
std::optional<std::string> upi_payment_uri(const Profile& company, const Document& doc);
// The link for a known balance of the document, in paise.
std::optional<std::string> upi_payment_uri(const Profile& company, const Document& doc, std::int64_t due_paise);

// The QR code (error correction M, byte mode) of `text` as a standalone SVG:
// one unit per module, a four-module quiet zone, dark modules drawn as
// horizontal runs of <rect> elements on a white background. Throws
// std::length_error for text longer than a QR code holds.
std::string qr_svg(std::string_view text);

}  // namespace cq
