#include "gst_engine/tax.hpp"

#include <array>
#include <cmath>

#include "gst_engine/amount_words.hpp"

namespace cq {
namespace {

// UTF-8 encodings of the Unicode white space characters beyond ASCII.
constexpr std::array<std::string_view, 18> kWideSpaces{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
};
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the white space character at the front (back) of s, or 0.
std::size_t space_at(std::string_view s, bool front) {
    if (s.empty()) return 0;
    if (ascii_space(front ? s.front() : s.back())) return 1;
    auto matches = [&](std::string_view w) { return front ? s.starts_with(w) : s.ends_with(w); };
    if (matches(kIdeographicSpace)) return kIdeographicSpace.size();
    for (std::string_view w : kWideSpaces)
        if (matches(w)) return w.size();
    return 0;
}

std::string_view trim_unicode(std::string_view s) {
    while (std::size_t n = space_at(s, true)) s.remove_prefix(n);
    while (std::size_t n = space_at(s, false)) s.remove_suffix(n);
    return s;
}

struct Sums {
    double taxable = 0, cgst = 0, sgst = 0, igst = 0;
};

void compute_line(DocumentItem& line, bool inter_state, Sums& sums) {
    double gross = line.qty * line.price;
    if (!(gross > 0)) gross = 0;
    const double discount =
        line.discount_type == "percentage" ? line.discount / 100 * gross : line.discount;
    line.taxable_value = gross - discount;
    if (!(line.taxable_value > 0)) line.taxable_value = 0;

    if (inter_state) {
        line.igst_rate = line.tax_rate;
        line.igst_amount = round_paise(line.tax_rate / 100 * line.taxable_value);
        line.cgst_rate = line.cgst_amount = line.sgst_rate = line.sgst_amount = 0;
        line.total = line.taxable_value + line.igst_amount;
    } else {
        const double half_rate = line.tax_rate * 0.5;
        const double tax = round_paise(half_rate / 100 * line.taxable_value);
        line.cgst_rate = line.sgst_rate = half_rate;
        line.cgst_amount = line.sgst_amount = tax;
        line.igst_rate = line.igst_amount = 0;
        line.total = line.taxable_value + tax + tax;
    }
    sums.taxable += line.taxable_value;
    sums.cgst += line.cgst_amount;
    sums.sgst += line.sgst_amount;
    sums.igst += line.igst_amount;
}

void compute_payment(Document& doc) {
    doc.items.clear();
    const double amount = round_paise(doc.payment_received);
    doc.total_taxable = amount;
    doc.total_cgst = doc.total_sgst = doc.total_igst = doc.total_tax = 0;
    doc.round_off = 0;
    doc.grand_total = amount;
    doc.amount_in_words = amount_in_words(amount);
}

}  // namespace

double round_whole(double x) { return std::round(x); }

double round_paise(double x) { return round_whole(x * 100) / 100; }

std::string state_code_of(std::string_view text) {
    const std::string_view t = trim_unicode(text);
    if (t.size() >= 2 && ascii_digit(t[0]) && ascii_digit(t[1])) return std::string(t.substr(0, 2));
    const std::size_t open = t.find('(');
    const std::size_t close = t.find(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    const std::string_view inner = trim_unicode(t.substr(open + 1, close - open - 1));
    if (inner.size() == 2 && ascii_digit(inner[0]) && ascii_digit(inner[1])) return std::string(inner);
    return {};
}

bool is_inter_state(const Document& doc, const Profile& company) {
    const std::string company_code =
        !company.state_code.empty() ? company.state_code : state_code_of(company.gstin);
    std::string party_code;
    if (!doc.customer_state_code.empty()) party_code = doc.customer_state_code;
    else if (!doc.customer_gstin.empty()) party_code = state_code_of(doc.customer_gstin);
    else party_code = state_code_of(doc.place_of_supply);
    return !company_code.empty() && !party_code.empty() && company_code != party_code;
}

bool is_payment_type(std::string_view doc_type) {
    return doc_type == "inward_payment" || doc_type == "outward_payment";
}

void calculate(Document& doc, const Profile& company) {
    if (is_payment_type(doc.doc_type)) {
        compute_payment(doc);
        return;
    }
    const bool inter_state = is_inter_state(doc, company);
    Sums sums;
    for (DocumentItem& line : doc.items) compute_line(line, inter_state, sums);

    doc.total_taxable = round_paise(sums.taxable);
    doc.total_cgst = round_paise(sums.cgst);
    doc.total_sgst = round_paise(sums.sgst);
    doc.total_igst = round_paise(sums.igst);
    doc.total_tax = round_paise(sums.sgst + sums.cgst + sums.igst);
    const double pre_total = doc.total_tax + doc.total_taxable;
    doc.grand_total = round_whole(pre_total);
    doc.round_off = round_paise(doc.grand_total - pre_total);
    doc.amount_in_words = amount_in_words(doc.grand_total);
}

}  // namespace cq
