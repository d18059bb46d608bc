// Reading the store file at start-up with simdjson's on-demand parser, straight
// into the records (no document tree), driven by the same field lists as the
// strict reader. It accepts only what the strict reader accepts, reading the
// same values; whatever it does not read cleanly (a syntax error, a wrong
// type, a repeated or missing key, a number out of range) it leaves to the
// strict reader, which then gives the reason in its own words.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "store/json_read.hpp"
#include "store/records.hpp"

namespace cq {

// The readable bytes a text must have after its end for the fast reader
// (simdjson's padding).
inline constexpr std::size_t kJsonPadding = 64;

// `text` must be followed by kJsonPadding readable bytes.
std::optional<AppData> read_store_fast(std::string_view padded_text, SecretReader unprotect);

// Reads a whole file into memory followed by simdjson's padding; the view
// is the file's text. Nullopt when the file cannot be read.
struct PaddedText {
    std::unique_ptr<char[]> buffer;  // size bytes of text, then the padding
    std::string_view text() const { return {buffer.get(), size}; }
    std::size_t size = 0;
};
std::optional<PaddedText> read_padded_file(const char* path);

}  // namespace cq
