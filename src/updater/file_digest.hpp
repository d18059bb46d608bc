// SHA-256 digests of installer files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cq {

// Lower-case hexadecimal SHA-256 of the file's bytes; nullopt when the file
// cannot be read.
std::optional<std::string> sha256_file(const std::filesystem::path& file);

// Lower-case hexadecimal SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// True when `expected` is not empty and equals `actual` ignoring letter case.
bool digests_match(std::string_view actual, std::string_view expected);

}  // namespace cq
