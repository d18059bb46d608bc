#include "gst_engine/tax.hpp"

#include <array>

#include "gst_engine/amount_words.hpp"
#include "gst_engine/decimal.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/gstin.hpp"

namespace cq {
namespace {

// UTF-8 encodings of the Unicode white space characters beyond ASCII.
constexpr std::array<std::string_view, 18> kWideSpaces{
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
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

bool is_state_code(std::string_view s) { return s.size() == 2 && ascii_digit(s[0]) && ascii_digit(s[1]); }

struct Sums {
    Decimal taxable, cgst, sgst, igst, cess;
};

// The cess of a line on its taxable value: the percentage of it plus the
// amount per unit for each unit, rounded to paise.
Decimal line_cess(const DocumentItem& line, const Decimal& taxable) {
    Decimal cess = (Decimal::from_double(line.cess_rate) * taxable).hundredth();
    if (line.qty > 0) cess = cess + Decimal::from_double(line.cess_per_unit) * Decimal::from_double(line.qty);
    return cess.rounded(2);
}

void compute_line(DocumentItem& line, bool inter_state, bool without_tax, Sums& sums) {
    if (supply_kind_of(line) != "taxable") line.tax_rate = line.cess_rate = line.cess_per_unit = 0;
    Decimal gross = Decimal::from_double(line.qty) * Decimal::from_double(line.price);
    if (!gross.is_positive()) gross = Decimal{};
    const Decimal typed_discount = Decimal::from_double(line.discount);
    const Decimal discount = line.discount_type == "percentage" ? (typed_discount * gross).hundredth() : typed_discount;
    Decimal taxable = (gross - discount).rounded(2);
    if (!taxable.is_positive()) taxable = Decimal{};

    const Decimal rate = without_tax ? Decimal{} : Decimal::from_double(line.tax_rate);
    Decimal total;
    if (inter_state) {
        const Decimal tax = (rate * taxable).hundredth().rounded(2);
        line.igst_rate = without_tax ? 0 : line.tax_rate;
        line.igst_amount = tax.to_double();
        line.cgst_rate = line.cgst_amount = line.sgst_rate = line.sgst_amount = 0;
        total = taxable + tax;
        sums.igst = sums.igst + tax;
    } else {
        const Decimal half_rate = rate * Decimal::from_double(0.5);
        const Decimal tax = (half_rate * taxable).hundredth().rounded(2);
        line.cgst_rate = line.sgst_rate = half_rate.to_double();
        line.cgst_amount = line.sgst_amount = tax.to_double();
        line.igst_rate = line.igst_amount = 0;
        total = taxable + tax + tax;
        sums.cgst = sums.cgst + tax;
        sums.sgst = sums.sgst + tax;
    }
    const Decimal cess = without_tax ? Decimal{} : line_cess(line, taxable);
    line.cess_amount = cess.to_double();
    total = total + cess;
    sums.cess = sums.cess + cess;
    line.taxable_value = taxable.to_double();
    line.total = total.to_double();
    sums.taxable = sums.taxable + taxable;
}

void compute_payment(Document& doc) {
    doc.items.clear();
    const double amount = round_paise(doc.payment_received);
    doc.total_taxable = amount;
    doc.total_cgst = doc.total_sgst = doc.total_igst = doc.total_cess = doc.total_tax = 0;
    doc.round_off = 0;
    doc.grand_total = amount;
    doc.amount_in_words = amount_in_words(amount);
}

}  // namespace

double round_whole(double x) { return Decimal::from_double(x).rounded(0).to_double(); }

double round_paise(double x) { return Decimal::from_double(x).rounded(2).to_double(); }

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

std::string trimmed_upper(std::string_view typed) {
    std::string out(trim_unicode(typed));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string company_state_code(const Profile& company) {
    if (const std::string_view code = trim_unicode(company.state_code); is_state_code(code)) return std::string(code);
    return state_code_of(trimmed_upper(company.gstin));
}

std::string place_of_supply_code(const Document& doc) {
    if (std::string code = state_code_of(doc.place_of_supply); !code.empty()) return code;
    if (const std::string_view code = trim_unicode(doc.customer_state_code); is_state_code(code))
        return std::string(code);
    return gstin_state_code(trimmed_upper(doc.customer_gstin));
}

std::string supplier_state_code(const Document& doc) {
    if (std::string code = gstin_state_code(trimmed_upper(doc.customer_gstin)); !code.empty()) return code;
    if (const std::string_view code = trim_unicode(doc.customer_state_code); is_state_code(code))
        return std::string(code);
    return state_code_of(doc.customer_state);
}

std::string inward_place_code(const Document& doc, const Profile& company) {
    if (std::string code = state_code_of(doc.place_of_supply); !code.empty()) return code;
    return company_state_code(company);
}

SupplyStates supply_states(const Document& doc, const Profile& company) {
    if (is_inward_type(doc.doc_type)) return {supplier_state_code(doc), inward_place_code(doc, company)};
    return {company_state_code(company), place_of_supply_code(doc)};
}

bool is_inter_state(std::string_view supplier_state, std::string_view place_state) {
    return !supplier_state.empty() && !place_state.empty() && supplier_state != place_state;
}

bool is_inter_state(const Document& doc, const Profile& company) {
    if (is_inward_type(doc.doc_type)) {
        if (doc.tax_type_override == "inter") return true;
        if (doc.tax_type_override == "intra") return false;
    } else if (is_sez_supply(doc)) {
        return true;
    }
    const SupplyStates states = supply_states(doc, company);
    return is_inter_state(states.supplier, states.place);
}

std::optional<bool> stored_inter_state(const Document& doc) {
    for (const DocumentItem& line : doc.items) {
        if (line.igst_amount != 0 || line.igst_rate != 0) return true;
        if (line.cgst_amount != 0 || line.sgst_amount != 0 || line.cgst_rate != 0 || line.sgst_rate != 0) return false;
    }
    return std::nullopt;
}

bool taxed_inter_state(const Document& doc, const Profile& company) {
    return stored_inter_state(doc).value_or(is_inter_state(doc, company));
}

bool stored_heads_disagree(const Document& doc, const Profile& company) {
    if (!is_inward_type(doc.doc_type)) return false;
    const std::optional<bool> stored = stored_inter_state(doc);
    return stored && *stored != is_inter_state(doc, company);
}

std::string_view tax_heads_name(const Document& doc, const Profile& company) {
    if (is_payment_type(doc.doc_type)) return "";
    return taxed_inter_state(doc, company) ? "igst" : "cgst_sgst";
}

std::string_view supply_kind_of(const DocumentItem& line) {
    for (std::string_view kind : {"taxable", "nil", "exempt", "non_gst"})
        if (line.supply_kind == kind) return kind;
    return line.tax_rate == 0 ? "nil" : "taxable";
}

bool is_export(const Document& doc) { return place_of_supply_code(doc) == kExportStateCode; }

bool is_sez_supply(const Document& doc) { return doc.customer_kind == kSezBuyer && !is_inward_type(doc.doc_type); }

bool is_deemed_export(const Document& doc) {
    return doc.customer_kind == kDeemedExportBuyer && !is_inward_type(doc.doc_type);
}

bool is_zero_rated(const Document& doc) { return is_export(doc) || is_sez_supply(doc); }

bool is_zero_rated_without_tax(const Document& doc) { return doc.export_type == "WOPAY" && is_zero_rated(doc); }

std::string_view supply_class(const Document& doc) {
    if (is_inward_type(doc.doc_type) || is_payment_type(doc.doc_type)) return "";
    if (is_export(doc)) return "export";
    if (is_sez_supply(doc)) return "sez";
    if (is_deemed_export(doc)) return "deemed_export";
    return "";
}

std::string_view bill_kind(const Document& doc) {
    bool taxable = false, untaxed = false;
    for (const DocumentItem& line : doc.items) (supply_kind_of(line) == "taxable" ? taxable : untaxed) = true;
    if (!untaxed) return "tax_invoice";
    return taxable ? "invoice_cum_bill" : "bill_of_supply";
}

bool keeps_billed_tax(const Document& doc) { return doc.billed_tax && is_inward_type(doc.doc_type); }

bool is_payment_type(std::string_view doc_type) {
    return doc_type == "inward_payment" || doc_type == "outward_payment";
}

void calculate(Document& doc, const Profile& company) {
    if (is_payment_type(doc.doc_type)) {
        compute_payment(doc);
        return;
    }
    const bool inter_state = is_inter_state(doc, company);
    const bool without_tax = is_zero_rated_without_tax(doc);
    Sums sums;
    for (DocumentItem& line : doc.items) compute_line(line, inter_state, without_tax, sums);

    // Line values and taxes are whole paise: their sums are too.
    const Decimal total_taxable = sums.taxable.rounded(2);
    const Decimal total_tax = (sums.sgst + sums.cgst + sums.igst + sums.cess).rounded(2);
    doc.total_taxable = total_taxable.to_double();
    doc.total_cgst = sums.cgst.rounded(2).to_double();
    doc.total_sgst = sums.sgst.rounded(2).to_double();
    doc.total_igst = sums.igst.rounded(2).to_double();
    doc.total_cess = sums.cess.rounded(2).to_double();
    doc.total_tax = total_tax.to_double();
    // What the supplier billed is what we owe it.
    Decimal charged_tax = total_tax;
    if (keeps_billed_tax(doc)) {
        charged_tax = Decimal{};
        for (double* head : {&doc.billed_igst, &doc.billed_cgst, &doc.billed_sgst, &doc.billed_cess}) {
            const Decimal billed = Decimal::from_double(*head).rounded(2);
            *head = billed.to_double();
            charged_tax = charged_tax + billed;
        }
    }
    // Under reverse charge the recipient pays the tax to the government, not to the supplier.
    const Decimal pre_total = doc.reverse_charge ? total_taxable : charged_tax + total_taxable;
    const Decimal grand_total = pre_total.rounded(0);
    doc.grand_total = grand_total.to_double();
    doc.round_off = (grand_total - pre_total).rounded(2).to_double();
    doc.amount_in_words = amount_in_words(doc.grand_total);
}

}  // namespace cq
