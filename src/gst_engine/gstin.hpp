// GST identification numbers: their form and their check character.
#pragma once

#include <string_view>

namespace cq {

// 15 characters: a two-digit state code, a PAN (five letters, four digits, a
// letter), an entity code (1-9 or A-Z), "Z" and a check character. Upper case
// only, as the portal issues them. "URP", a PAN or a blank never has this form.
bool has_gstin_form(std::string_view gstin);

// The form above and a check character that agrees with the first fourteen
// (the base-36 weighted sum the GST network computes).
bool is_valid_gstin(std::string_view gstin);

// The check character of the first fourteen characters of a GSTIN, or '\0'
// when one of them is not 0-9 or A-Z.
char gstin_check_character(std::string_view first14);

}  // namespace cq
