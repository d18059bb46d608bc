// GST identification numbers: their form and their check character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cq {

// 15 characters: a two-digit state code, a PAN (five letters, four digits, a
// letter), an entity code (1-9 or A-Z), "Z" and a check character. Upper case
// only, as the portal issues them. "URP", a PAN or a blank never has this form.
bool has_gstin_form(std::string_view gstin);

// The state code a GSTIN starts with ("27AAPFU0939F1ZV" -> "27"), or "" when
// the text does not have the form above.
std::string gstin_state_code(std::string_view gstin);

// The form above and a check character that agrees with the first fourteen
// (the base-36 weighted sum the GST network computes).
bool is_valid_gstin(std::string_view gstin);

// The check character of the first fourteen characters of a GSTIN, or '\0'
// when one of them is not 0-9 or A-Z.
char gstin_check_character(std::string_view first14);

// Why a GSTIN cannot be taken, as one sentence for the user:
// "GSTIN 27AAPFU0939F1ZA is not valid: its check character should be V", or
// for a wrong shape what is wrong with it (length, state code, PAN, entity
// code, the fourteenth character). nullopt for a valid GSTIN and for a blank
// one (an unregistered party has none).
std::optional<std::string> gstin_problem(std::string_view gstin);

// Whether the state code is one a GSTIN can start with: 01-38 (the states
// and union territories), 97 (other territory) or 99 (centre jurisdiction).
bool is_gstin_state_code(std::string_view code);

// gstin_problem for a value being saved over `stored` (null for a new
// record): a GSTIN sent back as it was stored is never refused, as stores
// written before this check may hold wrong ones.
std::optional<std::string> saved_gstin_problem(std::string_view gstin, const std::string* stored);

}  // namespace cq
