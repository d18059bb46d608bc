#include "gst_engine/einvoice_rules.hpp"

#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "store/calendar_date.hpp"

namespace cq {
namespace {

bool is_upper_or_digit(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Minutes since 1970 of "YYYY-MM-DD HH:MM[:SS]" (seconds ignored).
std::optional<std::int64_t> minutes_of(std::string_view text) {
    const auto day = day_number(text.substr(0, 10));
    if (!day || text.size() < 16 || text[10] != ' ' || text[13] != ':') return std::nullopt;
    auto two = [&](std::size_t at) -> int {
        const char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    const int hour = two(11), minute = two(14);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
    return *day * 1440 + hour * 60 + minute;
}

}  // namespace

bool einvoice_reportable(const Document& doc) {
    if (einvoice_doc_type(doc).empty() || doc.status != "Issued") return false;
    return is_export(doc) || is_sez_supply(doc) || is_deemed_export(doc) ||
           has_gstin_form(trimmed_upper(doc.customer_gstin));
}

std::string einvoice_supply_type(const Document& doc) {
    const bool without_tax = is_zero_rated_without_tax(doc);
    if (is_export(doc)) return without_tax ? "EXPWOP" : "EXPWP";
    if (is_sez_supply(doc)) return without_tax ? "SEZWOP" : "SEZWP";
    if (is_deemed_export(doc)) return "DEXP";
    return "B2B";
}

std::string einvoice_doc_type(const Document& doc) {
    if (doc.doc_type == "sale_invoice") return "INV";
    if (doc.doc_type == "credit_note") return "CRN";
    if (doc.doc_type == "debit_note") return "DBN";
    return "";
}

bool is_einvoice_doc_number(std::string_view number) {
    if (number.empty() || number.size() > 16) return false;
    if (!is_upper_or_digit(number[0]) || number[0] == '0') return false;
    for (char c : number)
        if (!is_upper_or_digit(c) && c != '/' && c != '-') return false;
    return true;
}

bool has_lower_case(std::string_view text) {
    for (char c : text)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

bool is_einvoice_text(std::string_view text) {
    return text.find('"') == std::string_view::npos && text.find('\\') == std::string_view::npos;
}

bool within_reporting_limit(std::string_view doc_date, std::string_view today) {
    const auto doc = day_number(doc_date), now = day_number(today);
    return doc && now && *now - *doc <= 30;
}

std::optional<std::string> irn_edit_problem(const Document& stored, const Document& saved) {
    if (stored.einvoice.irn.empty() || stored.einvoice.status != kIrnActive) return std::nullopt;
    struct Covered {
        const char* name;
        bool same;
    };
    bool lines_same = stored.items.size() == saved.items.size();
    for (std::size_t i = 0; lines_same && i < stored.items.size(); ++i) {
        const DocumentItem &a = stored.items[i], &b = saved.items[i];
        lines_same = a.description == b.description && a.hsn_sac == b.hsn_sac && a.qty == b.qty && a.uom == b.uom &&
                     a.price == b.price && a.discount == b.discount && a.discount_type == b.discount_type &&
                     a.tax_rate == b.tax_rate && a.supply_kind == b.supply_kind && a.cess_rate == b.cess_rate &&
                     a.cess_per_unit == b.cess_per_unit;
    }
    const Covered covered[] = {
        {"type", stored.doc_type == saved.doc_type},
        {"number", stored.invoice_number == saved.invoice_number},
        {"date", stored.date == saved.date},
        {"buyer", stored.customer_name == saved.customer_name && stored.customer_gstin == saved.customer_gstin &&
                      stored.customer_address == saved.customer_address &&
                      stored.customer_state_code == saved.customer_state_code &&
                      stored.customer_kind == saved.customer_kind},
        {"place of supply", stored.place_of_supply == saved.place_of_supply},
        {"ship-to and dispatch addresses",
         stored.ship_to == saved.ship_to && stored.dispatch_from == saved.dispatch_from},
        {"reverse charge", stored.reverse_charge == saved.reverse_charge},
        {"export details",
         stored.export_type == saved.export_type && stored.shipping_bill_no == saved.shipping_bill_no &&
             stored.shipping_bill_date == saved.shipping_bill_date && stored.port_code == saved.port_code},
        {"lines", lines_same},
        {"original invoice", stored.ref_doc_no == saved.ref_doc_no && stored.ref_doc_date == saved.ref_doc_date},
    };
    if (saved.status != stored.status)
        return "This document has IRN " + stored.einvoice.irn.substr(0, 12) +
               "...: cancel the IRN (within 24 hours) before the document, or issue a credit or debit note";
    for (const Covered& c : covered)
        if (!c.same)
            return "This document has IRN " + stored.einvoice.irn.substr(0, 12) + "...: its " + c.name +
                   " cannot change. Cancel the IRN within 24 hours, or issue a credit or debit note";
    return std::nullopt;
}

bool is_irn_cancel_reason(std::string_view code) { return code == "1" || code == "2" || code == "3" || code == "4"; }

bool within_cancel_window(std::string_view ack_date, std::string_view now) {
    const auto ack = minutes_of(ack_date), at = minutes_of(now);
    return ack && at && *at >= *ack && *at - *ack <= 24 * 60;
}

bool is_ack_date(std::string_view ack_date) {
    return (ack_date.size() == 16 || (ack_date.size() == 19 && ack_date[16] == ':')) &&
           minutes_of(ack_date).has_value();
}

}  // namespace cq
