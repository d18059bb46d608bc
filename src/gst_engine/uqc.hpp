// GST unit quantity codes (UQC): the units the GST network accepts in returns
// and e-documents, and the free-text units users type mapped onto them.
#pragma once

#include <span>
#include <string_view>

namespace cq {

struct UqcUnit {
    std::string_view code;  // "KGS"
    std::string_view name;  // "Kilograms"
};

// Every code of the GST network's unit list, in its alphabetical order.
std::span<const UqcUnit> uqc_units();

// Code reported for services, which have no quantity.
inline constexpr std::string_view kServiceUqc = "NA";
// Code for a unit the list has no entry for.
inline constexpr std::string_view kOtherUqc = "OTH";

// The code of a unit as typed: a code of the list in any case ("nos", "Kgs"),
// or a common name or abbreviation ("Nos", "kg", "Quintal", "Pieces", "ltr.").
// Spaces and full stops are ignored. Anything else is "OTH"; an empty unit is
// "OTH" too.
std::string_view uqc_of(std::string_view unit);

}  // namespace cq
