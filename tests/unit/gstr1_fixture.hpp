// A small store for the GSTR-1 tests: a company in Maharashtra (27) and about
// twenty documents of July 2025 placed so that every table of the return and
// every exclusion has a case. Amounts are set here, not computed by the tax
// engine, so the return is tested on its own.
#pragma once

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "gst_engine/gstin.hpp"
#include "store/records.hpp"

namespace cq::test {

inline constexpr const char* kCompanyGstin = "27AAPFU0939F1ZV";
inline constexpr const char* kBuyerKarnataka = "29AAGCB7383J1Z4";  // registered, other state
inline constexpr const char* kBadCheckGstin = "27AAPFU0939F1ZA";   // right form, wrong check character

// A registered buyer in Maharashtra, its check character computed.
inline std::string buyer_maharashtra() {
    const std::string first14 = "27AABCB1234C1Z";
    return first14 + gstin_check_character(first14);
}

inline double round2(double x) { return std::round(x * 100) / 100; }

struct LineSpec {
    std::string hsn, uom;
    double qty, rate, taxable;
};

// A line with its tax: IGST for an inter-state document, else halves.
inline DocumentItem line_of(const LineSpec& s, bool inter_state, int n) {
    DocumentItem it = record_defaults<DocumentItem>();
    it.id = "item-" + std::to_string(n);
    it.description = "Item " + s.hsn;
    it.hsn_sac = s.hsn;
    it.uom = s.uom;
    it.qty = s.qty;
    it.price = s.qty != 0 ? s.taxable / s.qty : s.taxable;
    it.discount_type = "flat";
    it.tax_rate = s.rate;
    it.taxable_value = s.taxable;
    if (inter_state) {
        it.igst_rate = s.rate;
        it.igst_amount = round2(s.taxable * s.rate / 100);
    } else {
        it.cgst_rate = it.sgst_rate = s.rate / 2;
        it.cgst_amount = it.sgst_amount = round2(s.taxable * s.rate / 200);
    }
    it.total = it.taxable_value + it.igst_amount + it.cgst_amount + it.sgst_amount;
    return it;
}

struct DocSpec {
    std::string type, number, date, gstin, pos;  // pos: "Karnataka ( 29 )" or ""
    std::vector<LineSpec> lines;
    std::string status = "Issued";
    std::string ref_no = "", ref_date = "";
    bool reverse_charge = false;
    std::string company = "comp-1";
};

inline Document document_of(const DocSpec& s, int n) {
    Document d = record_defaults<Document>();
    d.id = "doc-" + std::to_string(1000 + n);
    std::tie(d.company_id, d.doc_type, d.invoice_number, d.date, d.status) =
        std::tie(s.company, s.type, s.number, s.date, s.status);
    std::tie(d.customer_gstin, d.place_of_supply, d.reverse_charge) = std::tie(s.gstin, s.pos, s.reverse_charge);
    std::tie(d.ref_doc_no, d.ref_doc_date) = std::tie(s.ref_no, s.ref_date);
    d.customer_name = "Party of " + s.number;
    const bool inter = !s.pos.empty() && s.pos.find("( 27 )") == std::string::npos;
    int k = 0;
    for (const LineSpec& l : s.lines) {
        d.items.push_back(line_of(l, inter, n * 10 + ++k));
        const DocumentItem& it = d.items.back();
        d.total_taxable += it.taxable_value;
        d.total_igst += it.igst_amount;
        d.total_cgst += it.cgst_amount;
        d.total_sgst += it.sgst_amount;
    }
    d.total_taxable = round2(d.total_taxable);
    d.total_tax = round2(d.total_igst + d.total_cgst + d.total_sgst);
    d.grand_total = std::round(d.total_taxable + (s.reverse_charge ? 0 : d.total_tax));
    d.round_off = round2(d.grand_total - d.total_taxable - (s.reverse_charge ? 0 : d.total_tax));
    return d;
}

inline const char* kKA = "Karnataka ( 29 )";
inline const char* kMH = "Maharashtra ( 27 )";
inline const char* kGJ = "Gujarat ( 24 )";

inline std::vector<DocSpec> fixture_specs() {
    const std::string mh = buyer_maharashtra();
    return {
        // B2B: two invoices to one Karnataka buyer (lines merged per rate), one to a local buyer.
        {"sale_invoice",
         "INV-001",
         "2025-07-02",
         kBuyerKarnataka,
         kKA,
         {{"8471", "Nos", 2, 18, 1000},
          {"8471", "Nos", 1, 18, 500},
          {"0401", "kg", 10, 5, 400},
          {"998314", "Hrs", 3, 18, 3000}}},
        {"sale_invoice",
         "INV-002",
         "2025-07-03",
         kBuyerKarnataka,
         kMH,
         {{"8471", "NOS", 1, 18, 200}},
         "Issued",
         "",
         "",
         true},
        {"sale_invoice", "INV-003", "2025-07-04", mh, kMH, {{"2402", "PCS", 100, 40, 1000}}},
        // B2CL: inter-state, unregistered, above Rs 1,00,000.
        {"sale_invoice", "INV-004", "2025-07-05", "", kGJ, {{"8471", "Nos", 4, 18, 127118.64}}},
        // Inter-state, unregistered, exactly Rs 1,00,000 (not above): B2CS INTER.
        {"sale_invoice", "INV-005", "2025-07-06", "", kGJ, {{"7308", "Quintal", 2, 0, 100000}}},
        // B2CS INTRA, one of a store written before documents named their company.
        {"sale_invoice", "INV-006", "2025-07-07", "", kMH, {{"8471", "nos", 1, 18, 2000}}, "Issued", "", "", false, ""},
        {"sale_invoice", "INV-007", "2025-07-08", "URP", kMH, {{"0401", "KGS", 5, 5, 200}}},
        // Notes: registered credit and debit notes, a credit note on the B2CL
        // invoice, a credit note on a small local sale (netted into B2CS).
        {"credit_note",
         "CN-001",
         "2025-07-10",
         kBuyerKarnataka,
         kKA,
         {{"8471", "Nos", 1, 18, 500}},
         "Issued",
         "INV-001",
         "2025-07-02"},
        {"debit_note",
         "DN-001",
         "2025-07-11",
         mh,
         kMH,
         {{"2402", "PCS", 5, 40, 50}},
         "Issued",
         "INV-003",
         "2025-07-04"},
        {"credit_note",
         "CN-002",
         "2025-07-12",
         "",
         kGJ,
         {{"8471", "Nos", 1, 18, 31779.66}},
         "Issued",
         "INV-004",
         "2025-07-05"},
        {"credit_note",
         "CN-003",
         "2025-07-13",
         "",
         kMH,
         {{"8471", "Nos", 1, 18, 1000}},
         "Issued",
         "INV-006",
         "2025-07-07"},
        // Exclusions: a draft, a cancelled invoice (documents issued only), a
        // date outside the month, another company, a quotation, a purchase.
        {"sale_invoice", "INV-008", "2025-07-14", "", kMH, {{"8471", "Nos", 1, 18, 999}}, "Draft"},
        {"sale_invoice", "INV-009", "2025-07-15", kBuyerKarnataka, kKA, {{"8471", "Nos", 1, 18, 777}}, "Cancelled"},
        {"sale_invoice", "INV-010", "2025-08-01", "", kMH, {{"8471", "Nos", 1, 18, 888}}},
        {"sale_invoice",
         "OTH-001",
         "2025-07-16",
         "",
         kMH,
         {{"8471", "Nos", 1, 18, 666}},
         "Issued",
         "",
         "",
         false,
         "comp-2"},
        {"quotation", "QT-001", "2025-07-16", "", kMH, {{"8471", "Nos", 1, 18, 555}}},
        {"purchase_invoice", "BILL-001", "2025-07-16", kBuyerKarnataka, kKA, {{"8471", "Nos", 1, 18, 444}}},
        // Warnings: a GSTIN with a wrong check character (filed as B2B), a
        // number too long, no place of supply, a credit note without its invoice.
        {"sale_invoice", "INV-012", "2025-07-17", kBadCheckGstin, kMH, {{"8471", "Nos", 1, 18, 100}}},
        {"sale_invoice", "INV/2025/LONG-NUMBER-13", "2025-07-18", "", kMH, {{"8471", "Nos", 1, 18, 300}}},
        {"sale_invoice", "INV-014", "2025-07-19", "", "", {{"8471", "Nos", 1, 18, 400}}},
        {"credit_note", "CN-004", "2025-07-20", mh, kMH, {{"2402", "PCS", 10, 40, 100}}},
    };
}

inline AppData fixture_store() {
    AppData d = new_store();
    d.profile.gstin = kCompanyGstin;
    d.profile.state_code = "27";
    d.profile.state_name = "Maharashtra";
    d.active_company_id = d.profile.id;  // "comp-1"
    d.companies = {d.profile};
    int n = 0;
    for (const DocSpec& s : fixture_specs()) d.documents.push_back(document_of(s, ++n));
    return d;
}

}  // namespace cq::test
