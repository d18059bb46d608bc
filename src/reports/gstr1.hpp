// The GSTR-1 return of outward supplies for a date range of the active
// company, table by table as the GST portal takes it. Pure: no I/O, no locks.
//
// Which documents: sale invoices, credit notes and debit notes of the active
// company dated in the range. Drafts never count; cancelled documents appear
// only in the documents-issued table.
//
// Tables:
//  - B2B (table 4): invoices to a buyer with a GSTIN, one item row per rate.
//  - B2CL (table 5): inter-state invoices to unregistered buyers above
//    Rs 1,00,000 (kB2clLimit).
//  - B2CS (table 7): every other invoice to an unregistered buyer, one row per
//    place of supply and rate; notes to unregistered buyers are netted in
//    here unless they amend a B2CL invoice.
//  - CDNR / CDNUR (table 9B): notes to registered buyers, and notes amending a
//    B2CL invoice; credit notes subtract, debit notes add.
//  - HSN (table 12): per HSN code and rate, for B2B (B2B + CDNR) and B2C (the
//    rest); credit notes subtract their quantity, debit notes revise value
//    only; services (SAC codes "99...") have unit "NA" and quantity 0.
//  - Documents issued (table 13): per kind and number series.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/amounts.hpp"
#include "reports/scope.hpp"
#include "store/records.hpp"

namespace cq {

// B2CL threshold: an invoice value above this (in paise) is "large".
inline constexpr Paise kB2clLimit = 100000 * 100;

struct Gstr1Line {
    double rate = 0;
    TaxSplit amounts;
};

// One invoice or note as filed: its lines merged per rate.
struct Gstr1Doc {
    std::string doc_id, doc_type, number, date, party_name;
    std::string gstin;   // upper case; empty for an unregistered buyer
    std::string pos;     // two-digit state code of the place of supply
    bool inter_state = false, reverse_charge = false;
    Paise value = 0;     // invoice value: the grand total
    char note_type = 0;  // 'C' or 'D' for notes, 0 for invoices
    std::string orig_number, orig_date;  // the invoice a note amends
    std::vector<Gstr1Line> lines;

    int sign() const { return note_type == 'C' ? -1 : 1; }
    TaxSplit amounts() const;  // the sum of the lines, unsigned
};

struct B2csRow {
    bool inter_state = false;
    std::string pos;
    double rate = 0;
    TaxSplit amounts;  // signed: credit notes netted in
};

struct HsnRow {
    std::string hsn, description, uqc;
    double rate = 0, qty = 0;
    TaxSplit amounts;  // signed
};

struct DocSeries {
    int kind = 0;           // the portal's document kind number (1, 4, 5)
    std::string kind_name;  // "Invoices for outward supply"
    std::string first, last;
    int total = 0, cancelled = 0;
    int net_issued() const { return total - cancelled; }
};

struct RateRow {
    double rate = 0;
    TaxSplit amounts;  // signed
};

struct Gstr1Warning {
    std::string doc_id, number, message;
};

struct SectionTotal {
    int count = 0;      // documents (or rows, for B2CS)
    Paise value = 0;    // signed invoice values
    TaxSplit amounts;   // signed
};

struct Gstr1Report {
    std::string from, to, gstin, company_state;
    std::vector<Gstr1Doc> b2b;     // by GSTIN, date, number
    std::vector<Gstr1Doc> b2cl;    // by place of supply, date, number
    std::vector<B2csRow> b2cs;     // by place of supply, rate
    std::vector<Gstr1Doc> cdnr;    // by GSTIN, date, number
    std::vector<Gstr1Doc> cdnur;   // by date, number
    std::vector<HsnRow> hsn_b2b, hsn_b2c;  // by code, rate
    std::vector<DocSeries> documents;      // by kind, first number
    std::vector<RateRow> rates;            // ascending
    std::vector<Gstr1Warning> warnings;    // in document order

    SectionTotal b2b_total, b2cl_total, b2cs_total, cdnr_total, cdnur_total, total;
};

// The report of the active company for documents dated from `from` to `to`
// (both "YYYY-MM-DD", inclusive).
Gstr1Report build_gstr1(const AppData& data, std::string_view from, std::string_view to);

// The dates a return period covers: `fp` is "MMYYYY"; a monthly return
// covers that month, a quarterly one the quarter ending in that month (March,
// June, September or December). False for anything else.
struct DateRange {
    std::string from, to;
};
std::optional<DateRange> return_period_range(std::string_view fp, bool quarterly);

// The portal's rule for a document number: at most 16 characters, only
// A-Z, a-z, 0-9, "/" and "-", not empty.
bool is_portal_number(std::string_view number);

// "dd-mm-yyyy" of a "YYYY-MM-DD" date (the portal's date form).
std::string portal_date(std::string_view iso_date);

}  // namespace cq
