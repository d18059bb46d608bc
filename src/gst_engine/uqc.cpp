#include "gst_engine/uqc.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace cq {
namespace {

constexpr std::array<UqcUnit, 44> kUnits{{
    {"BAG", "Bags"},
    {"BAL", "Bale"},
    {"BDL", "Bundles"},
    {"BKL", "Buckles"},
    {"BOU", "Billion of units"},
    {"BOX", "Box"},
    {"BTL", "Bottles"},
    {"BUN", "Bunches"},
    {"CAN", "Cans"},
    {"CBM", "Cubic meters"},
    {"CCM", "Cubic centimeters"},
    {"CMS", "Centimeters"},
    {"CTN", "Cartons"},
    {"DOZ", "Dozens"},
    {"DRM", "Drums"},
    {"GGK", "Great gross"},
    {"GMS", "Grammes"},
    {"GRS", "Gross"},
    {"GYD", "Gross yards"},
    {"KGS", "Kilograms"},
    {"KLR", "Kilolitre"},
    {"KME", "Kilometre"},
    {"LTR", "Litres"},
    {"MLT", "Millilitre"},
    {"MTR", "Meters"},
    {"MTS", "Metric ton"},
    {"NOS", "Numbers"},
    {"OTH", "Others"},
    {"PAC", "Packs"},
    {"PCS", "Pieces"},
    {"PRS", "Pairs"},
    {"QTL", "Quintal"},
    {"ROL", "Rolls"},
    {"SET", "Sets"},
    {"SQF", "Square feet"},
    {"SQM", "Square meters"},
    {"SQY", "Square yards"},
    {"TBS", "Tablets"},
    {"TGM", "Ten gross"},
    {"THD", "Thousands"},
    {"TON", "Tonnes"},
    {"TUB", "Tubes"},
    {"UGS", "US gallons"},
    {"UNT", "Units"},
}};

struct Alias {
    std::string_view typed;  // lower case, without spaces and full stops
    std::string_view code;
};

// Names and abbreviations seen on bills, beside the codes themselves.
constexpr Alias kAliases[] = {
    {"no", "NOS"},       {"nos", "NOS"},       {"number", "NOS"},  {"numbers", "NOS"}, {"pc", "PCS"},
    {"piece", "PCS"},    {"pieces", "PCS"},    {"kg", "KGS"},      {"kgs", "KGS"},     {"kilo", "KGS"},
    {"kilogram", "KGS"}, {"kilograms", "KGS"}, {"g", "GMS"},       {"gm", "GMS"},      {"gram", "GMS"},
    {"grams", "GMS"},    {"gramme", "GMS"},    {"grammes", "GMS"}, {"quintal", "QTL"}, {"quintals", "QTL"},
    {"qtl", "QTL"},      {"tonne", "TON"},     {"tonnes", "TON"},  {"ton", "TON"},     {"tons", "TON"},
    {"mt", "MTS"},       {"metricton", "MTS"}, {"m", "MTR"},       {"meter", "MTR"},   {"meters", "MTR"},
    {"metre", "MTR"},    {"metres", "MTR"},    {"cm", "CMS"},      {"km", "KME"},      {"l", "LTR"},
    {"ltrs", "LTR"},     {"litre", "LTR"},     {"litres", "LTR"},  {"liter", "LTR"},   {"liters", "LTR"},
    {"ml", "MLT"},       {"kl", "KLR"},        {"boxes", "BOX"},   {"sets", "SET"},    {"dozen", "DOZ"},
    {"dozens", "DOZ"},   {"pair", "PRS"},      {"pairs", "PRS"},   {"bags", "BAG"},    {"bottle", "BTL"},
    {"bottles", "BTL"},  {"bundle", "BDL"},    {"bundles", "BDL"}, {"carton", "CTN"},  {"cartons", "CTN"},
    {"drum", "DRM"},     {"drums", "DRM"},     {"roll", "ROL"},    {"rolls", "ROL"},   {"pack", "PAC"},
    {"packs", "PAC"},    {"packet", "PAC"},    {"packets", "PAC"}, {"pkt", "PAC"},     {"tablet", "TBS"},
    {"tablets", "TBS"},  {"tube", "TUB"},      {"tubes", "TUB"},   {"unit", "UNT"},    {"units", "UNT"},
    {"sqft", "SQF"},     {"sqm", "SQM"},       {"sqyd", "SQY"},    {"cbm", "CBM"},
};

}  // namespace

std::span<const UqcUnit> uqc_units() { return kUnits; }

std::string_view uqc_of(std::string_view unit) {
    std::string key;
    for (char c : unit) {
        if (c == ' ' || c == '.' || c == '\t') continue;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const Alias& a : kAliases)
        if (a.typed == key) return a.code;
    for (const UqcUnit& u : kUnits) {
        if (u.code.size() != key.size()) continue;
        if (std::equal(key.begin(), key.end(), u.code.begin(),
                       [](char k, char c) { return k == static_cast<char>(c - 'A' + 'a'); }))
            return u.code;
    }
    return kOtherUqc;
}

}  // namespace cq
