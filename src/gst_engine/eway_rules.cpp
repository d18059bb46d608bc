#include "gst_engine/eway_rules.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/tax.hpp"
#include "store/calendar_date.hpp"

namespace cq {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_alnum_upper(char c) { return is_digit(c) || is_upper(c); }

// The portal's combinations of supply type, sub-supply type and document type.
struct Combination {
    std::string_view supply, sub, doc;
};
constexpr std::array<Combination, 29> kCombinations{{
    {"O", "1", "INV"},  {"O", "1", "BIL"},  {"O", "3", "INV"},  {"O", "3", "BIL"},  {"O", "4", "CHL"},
    {"O", "9", "INV"},  {"O", "9", "BIL"},  {"O", "9", "CHL"},  {"O", "11", "CHL"}, {"O", "11", "OTH"},
    {"O", "5", "CHL"},  {"O", "12", "CHL"}, {"O", "10", "CHL"}, {"O", "8", "CHL"},  {"O", "8", "OTH"},
    {"I", "1", "INV"},  {"I", "1", "BIL"},  {"I", "2", "BOE"},  {"I", "9", "BOE"},  {"I", "9", "INV"},
    {"I", "9", "BIL"},  {"I", "9", "CHL"},  {"I", "6", "CHL"},  {"I", "7", "CHL"},  {"I", "7", "CNT"},
    {"I", "12", "CHL"}, {"I", "5", "CHL"},  {"I", "8", "CHL"},  {"I", "8", "OTH"},
}};

// States whose limit within the state is not the Rule's ₹50,000. Where a
// state lists only some goods, none other needs an e-way bill within it.
constexpr std::array<IntraStateLimit, 13> kIntraStateLimits{{
    {"01", 0, true},        // Jammu and Kashmir: none within the territory
    {"02", 0, true},        // Himachal Pradesh: listed goods only
    {"03", 100000, false},  // Punjab
    {"07", 100000, false},  // Delhi
    {"08", 100000, false},  // Rajasthan
    {"10", 100000, false},  // Bihar
    {"19", 100000, false},  // West Bengal
    {"20", 100000, false},  // Jharkhand
    {"22", 0, true},        // Chhattisgarh: listed goods only
    {"24", 0, true},        // Gujarat: listed goods only
    {"27", 100000, false},  // Maharashtra
    {"30", 0, true},        // Goa: listed goods only
    {"33", 100000, false},  // Tamil Nadu
}};

std::string rupees_text(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The state the goods leave from and the one they go to.
struct Movement {
    std::string from, to;
};

Movement movement_of(const Document& doc, const Profile& company) {
    const std::string own =
        doc.dispatch_from.state_code.empty() ? company_state_code(company) : doc.dispatch_from.state_code;
    std::string party = doc.ship_to.state_code;
    if (party.empty()) party = is_inward_type(doc.doc_type) ? supplier_state_code(doc) : place_of_supply_code(doc);
    if (party.empty()) party = doc.customer_state_code;
    const bool inward = is_inward_type(doc.doc_type) || doc.doc_type == "credit_note";
    return inward ? Movement{party, own} : Movement{own, party};
}

std::optional<std::chrono::sys_days> day_of(std::string_view date) {
    const auto d = parse_calendar_date(date.substr(0, 10));
    if (!d) return std::nullopt;
    return std::chrono::sys_days{std::chrono::year{d->year} / d->month / d->day};
}

std::string iso_date(std::chrono::sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

bool all_of(std::string_view s, bool (*pred)(char)) {
    for (char c : s)
        if (!pred(c)) return false;
    return true;
}

// One dd/mm/yyyy date with an optional time after it, from `text` at `at`;
// `no_time` stands for a time not given.
std::optional<std::string> read_date_time(std::string_view text, std::size_t& at, const char* no_time) {
    for (; at + 10 <= text.size(); ++at) {
        const std::string_view d = text.substr(at, 10);
        if (!(is_digit(d[0]) && is_digit(d[1]) && d[2] == '/' && is_digit(d[3]) && is_digit(d[4]) && d[5] == '/' &&
              all_of(d.substr(6), is_digit)))
            continue;
        const std::string iso =
            std::string(d.substr(6, 4)) + "-" + std::string(d.substr(3, 2)) + "-" + std::string(d.substr(0, 2));
        at += 10;
        if (!is_calendar_date(iso)) continue;
        std::size_t p = at;
        while (p < text.size() && text[p] == ' ') ++p;
        int hour = 0, minute = 0;
        bool timed = false;
        if (p + 5 <= text.size() && is_digit(text[p]) && is_digit(text[p + 1]) && text[p + 2] == ':' &&
            is_digit(text[p + 3]) && is_digit(text[p + 4])) {
            hour = (text[p] - '0') * 10 + (text[p + 1] - '0');
            minute = (text[p + 3] - '0') * 10 + (text[p + 4] - '0');
            p += 5;
            if (p + 3 <= text.size() && text[p] == ':' && is_digit(text[p + 1]) && is_digit(text[p + 2])) p += 3;
            while (p < text.size() && text[p] == ' ') ++p;
            const std::string_view rest = text.substr(p, 2);
            const bool pm = rest == "PM" || rest == "pm", am = rest == "AM" || rest == "am";
            if (pm && hour < 12) hour += 12;
            if (am && hour == 12) hour = 0;
            if (pm || am) p += 2;
            if (hour > 23 || minute > 59) return std::nullopt;
            at = p;
            timed = true;
        }
        if (!timed) return iso + no_time;
        char buf[8];
        std::snprintf(buf, sizeof buf, " %02d:%02d", hour, minute);
        return iso + buf;
    }
    return std::nullopt;
}

}  // namespace

std::optional<EwayKind> eway_kind_of(const Document& doc) {
    const std::string& t = doc.doc_type;
    if (t == "sale_invoice") {
        bool taxed = false;
        for (const DocumentItem& line : doc.items) taxed = taxed || supply_kind_of(line) == "taxable";
        return EwayKind{"O", is_export(doc) ? "3" : "1", taxed ? "INV" : "BIL", ""};
    }
    if (t == "delivery_challan") return EwayKind{"O", "8", "CHL", "Delivery challan"};
    if (t == "job_work") return EwayKind{"O", "4", "CHL", ""};
    if (t == "credit_note") {
        // Only a note for goods sent back moves anything; a note for a price
        // difference or a discount moves nothing.
        const DocType* type = find_doc_type(t);
        if (type == nullptr || doc.reason != type->stock_reason) return std::nullopt;
        return EwayKind{"I", "7", "CNT", ""};
    }
    if (t == "purchase_invoice") return EwayKind{"I", "1", "INV", ""};
    return std::nullopt;
}

bool eway_combination_allowed(std::string_view supply_type, std::string_view sub_supply_type,
                              std::string_view doc_type) {
    for (const Combination& c : kCombinations)
        if (c.supply == supply_type && c.sub == sub_supply_type && c.doc == doc_type) return true;
    return false;
}

bool is_service_line(const DocumentItem& line) { return line.hsn_sac.starts_with("99"); }

double consignment_value(const Document& doc) {
    double value = 0;
    for (const DocumentItem& line : doc.items) {
        if (is_service_line(line) || supply_kind_of(line) != "taxable") continue;
        value += line.taxable_value + line.cgst_amount + line.sgst_amount + line.igst_amount + line.cess_amount;
    }
    return round_paise(value);
}

IntraStateLimit intra_state_limit(std::string_view state_code) {
    for (const IntraStateLimit& l : kIntraStateLimits)
        if (l.state_code == state_code) return l;
    return {state_code, kInterStateLimit, false};
}

EwayNeed eway_bill_need(const Document& doc, const Profile& company) {
    const std::optional<EwayKind> kind = eway_kind_of(doc);
    if (!kind) return {false, "This document moves no goods"};
    if (doc.status != "Issued") return {false, "Only an issued document moves goods"};
    const double value = consignment_value(doc);
    const Movement m = movement_of(doc, company);
    const bool inter = m.from.empty() || m.to.empty() || m.from != m.to;
    if (inter && doc.doc_type == "job_work" && value > 0)
        return {true, "Goods sent to a job worker in another state need an e-way bill whatever their value"};
    if (value <= 0) return {false, "No taxable goods are moved"};
    if (inter) {
        if (value > kInterStateLimit)
            return {true, "Consignment value ₹" + rupees_text(value) + " is above ₹50000.00 between states"};
        return {false, "Consignment value ₹" + rupees_text(value) + " is not above ₹50000.00"};
    }
    const IntraStateLimit limit = intra_state_limit(m.from);
    if (limit.notified_goods_only)
        return {false, "Within state " + m.from + " only the goods the state lists need an e-way bill"};
    if (value > limit.limit)
        return {true, "Consignment value ₹" + rupees_text(value) + " is above ₹" + rupees_text(limit.limit) +
                          " within state " + m.from};
    return {false, "Consignment value ₹" + rupees_text(value) + " is not above ₹" + rupees_text(limit.limit) +
                       " within state " + m.from};
}

std::optional<std::string> eway_valid_until(std::string_view generated, double distance_km, bool over_dimensional) {
    const auto day = day_of(generated);
    if (!day || !(distance_km > 0) || !std::isfinite(distance_km)) return std::nullopt;
    const double per_day = over_dimensional ? 20.0 : 200.0;
    const auto days = static_cast<int>(std::ceil(distance_km / per_day));
    return iso_date(*day + std::chrono::days{days}) + " 23:59";
}

std::string eway_trans_mode(std::string_view delivery_mode) {
    if (delivery_mode.find("Rail") != std::string_view::npos) return "2";
    if (delivery_mode.find("Air") != std::string_view::npos) return "3";
    if (delivery_mode.find("Ship") != std::string_view::npos) return "4";
    return "1";
}

std::string eway_vehicle_type(std::string_view delivery_mode) {
    return delivery_mode.find("Over Dimensional") != std::string_view::npos ? "O" : "R";
}

bool is_eway_doc_number(std::string_view no) {
    if (no.empty() || no.size() > 16) return false;
    for (char c : no)
        if (!(is_digit(c) || is_upper(c) || (c >= 'a' && c <= 'z') || c == '/' || c == '-')) return false;
    return true;
}

bool is_vehicle_number(std::string_view v) {
    if (v.size() < 7 || v.size() > 15 || !all_of(v, is_alnum_upper)) return false;
    const std::string_view head = v.substr(0, 2);
    if (head == "TM" || head == "BP" || head == "NP") return true;  // at least 7 in all
    if (head == "DF") return v.size() >= 8;
    if (!is_upper(v[0]) || !is_upper(v[1])) return false;
    // ABC1234: three letters, four digits.
    if (v.size() == 7) return is_upper(v[2]) && all_of(v.substr(3), is_digit);
    // AB + 2 digits (or 3 digits) + 0 to 3 letters + 4 digits.
    const std::string_view tail = v.substr(v.size() - 4);
    if (!all_of(tail, is_digit)) return false;
    const std::string_view middle = v.substr(2, v.size() - 6);
    std::size_t digits = 0;
    while (digits < middle.size() && is_digit(middle[digits])) ++digits;
    const std::string_view letters = middle.substr(digits);
    if (!all_of(letters, is_upper)) return false;
    if (digits == 2) return letters.size() <= 3;
    return digits == 3 && letters.size() == 1;  // AB123A1234
}

std::optional<EwayAnswer> read_eway_answer(std::string_view text) {
    EwayAnswer answer;
    for (std::size_t i = 0; i + 12 <= text.size(); ++i) {
        if (!all_of(text.substr(i, 12), is_digit)) continue;
        const bool before = i > 0 && is_digit(text[i - 1]);
        const bool after = i + 12 < text.size() && is_digit(text[i + 12]);
        if (before || after) continue;
        answer.number = std::string(text.substr(i, 12));
        break;
    }
    if (answer.number.empty()) return std::nullopt;
    std::size_t at = 0;
    if (auto d = read_date_time(text, at, " 00:00")) answer.date = *d;
    if (auto d = read_date_time(text, at, " 23:59")) answer.valid_until = *d;
    return answer;
}

}  // namespace cq
