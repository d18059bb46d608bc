// The GSTR-1 return of outward supplies for a date range of the active
// company, table by table as the GST portal takes it. Pure: no I/O, no locks.
//
// Which documents: sale invoices, credit notes and debit notes of the active
// company dated in the range. Drafts never count; cancelled documents appear
// only in the documents-issued table, which also counts the challans.
//
// Tables:
//  - B2B (table 4, with 6B and 6C): invoices to a buyer with a GSTIN, one
//    item row per rate; supplies to an SEZ unit or developer (inter-state,
//    zero-rated: invoice type "SEWP" with IGST, "SEWOP" under letter of
//    undertaking, every line as for an export) and deemed exports ("DE")
//    among them, as the portal takes them.
//  - B2CL (table 5): inter-state invoices to unregistered buyers above
//    Rs 2,50,000 when dated before 1 August 2024, Rs 1,00,000 from then
//    (b2cl_limit).
//  - Exports (table 6A): invoices with the place of supply "96", with or
//    without payment of IGST; notes on them go to CDNUR.
//  - B2CS (table 7): every other invoice to an unregistered buyer, one row per
//    place of supply and rate; notes to unregistered buyers are netted in
//    here unless they amend a B2CL invoice.
//  - CDNR / CDNUR (table 9B): notes to registered buyers, and notes amending a
//    B2CL invoice; credit notes subtract, debit notes add.
//  - Nil-rated, exempt and non-GST supplies (table 8): the value of such lines
//    per kind of supply (inter-/intra-state, registered or not); an invoice
//    with taxable lines as well files those in its own table.
//  - HSN (table 12): per HSN code and rate; for periods from May 2025 split
//    into B2B (B2B + CDNR) and B2C (the rest), before that one list; credit
//    notes subtract their quantity, debit notes revise value only; services
//    (SAC codes "99...") have unit "NA" and quantity 0; descriptions cut to
//    30 characters.
//  - Documents issued (table 13): per nature of document and number series,
//    the documents of every type the table lists (documents_issued_kind),
//    drafts left out, cancelled ones counted as cancelled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/amounts.hpp"
#include "reports/scope.hpp"
#include "store/records.hpp"

namespace cq {

class DocumentIndex;

// B2CL threshold for an invoice of the given date: a value above it (in
// paise) is "large". Rs 2,50,000 before 1 August 2024, Rs 1,00,000 from then.
Paise b2cl_limit(std::string_view invoice_date);

// The HSN summary is split into B2B and B2C for return periods from May 2025.
bool hsn_split_for(std::string_view period_end);

// An HSN or SAC code of 4, 6 or 8 digits.
bool is_hsn_code(std::string_view code);
// At most 30 characters (UTF-8 characters, not bytes), as the portal takes it.
std::string portal_description(std::string_view text);

struct Gstr1Line {
    double rate = 0;
    TaxSplit amounts;
};

// One invoice or note as filed: its lines merged per rate.
struct Gstr1Doc {
    std::string doc_id, doc_type, number, date, party_name;
    std::string gstin;  // upper case; empty for an unregistered buyer
    std::string pos;    // two-digit state code of the place of supply
    bool inter_state = false, reverse_charge = false;
    Paise value = 0;                     // invoice value: the grand total
    char note_type = 0;                  // 'C' or 'D' for notes, 0 for invoices
    std::string orig_number, orig_date;  // the invoice a note amends
    bool export_supply = false;          // place of supply "96"
    std::string export_type;             // "WPAY" or "WOPAY" for exports
    std::string shipping_bill_no, shipping_bill_date, port_code;
    std::vector<Gstr1Line> lines;  // taxable lines only (all lines of a zero-rated supply)
    bool sez = false;              // to an SEZ unit or developer; export_type "WPAY" or "WOPAY"
    std::string inv_type = "R";    // the portal's invoice type: "R", "SEWP", "SEWOP", "DE"

    int sign() const { return note_type == 'C' ? -1 : 1; }
    bool zero_rated() const { return export_supply || sez; }
    TaxSplit amounts() const;  // the sum of the lines, unsigned
};

struct B2csRow {
    bool inter_state = false;
    std::string pos;
    double rate = 0;
    TaxSplit amounts;  // signed: credit notes netted in
};

// Table 8: one row per kind of supply, INTRB2B, INTRAB2B, INTRB2C, INTRAB2C.
struct NilRow {
    std::string supply_type;
    Paise nil = 0, exempt = 0, non_gst = 0;  // signed: credit notes subtract
};

struct HsnRow {
    std::string hsn, description, uqc;
    double rate = 0, qty = 0;
    TaxSplit amounts;  // signed
};

// The nature of document a document is counted under in table 13, by the
// portal's numbers (doc_num), or 0 for a type the table does not list:
// 1 sale invoices, 4 debit notes, 5 credit notes, 9 job-work challans; a
// delivery challan by its `reason`, the purpose it was issued for:
// "Job Work" 9, "Supply on Approval" 10, "Liquid Gas" 11 (liquid gas whose
// quantity is not known at removal), any other (or none) 12, a challan
// other than by way of supply.
int documents_issued_kind(const Document& doc);

struct DocSeries {
    int kind = 0;           // the portal's document kind number (1 to 12)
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

// A document the portal file cannot be written without fixing.
struct DocumentToFix {
    std::string doc_id, number;
};

struct SectionTotal {
    int count = 0;     // documents (or rows, for B2CS)
    Paise value = 0;   // signed invoice values
    TaxSplit amounts;  // signed
};

struct Gstr1Report {
    std::string from, to, gstin, company_state;
    std::vector<Gstr1Doc> b2b;                  // by GSTIN, date, number
    std::vector<Gstr1Doc> b2cl;                 // by place of supply, date, number
    std::vector<B2csRow> b2cs;                  // by place of supply, rate
    std::vector<Gstr1Doc> cdnr;                 // by GSTIN, date, number
    std::vector<Gstr1Doc> cdnur;                // by date, number
    std::vector<Gstr1Doc> exp;                  // by export type, date, number
    std::vector<NilRow> nil;                    // the four kinds of supply, in the portal's order
    bool hsn_split = true;                      // hsn_b2b/hsn_b2c, else the one list `hsn`
    std::vector<HsnRow> hsn_b2b, hsn_b2c, hsn;  // by code, rate
    std::vector<DocSeries> documents;           // by kind, first number
    std::vector<RateRow> rates;                 // ascending
    std::vector<Gstr1Warning> warnings;         // in document order
    std::vector<DocumentToFix> missing_hsn;     // documents with a line without HSN/SAC code

    SectionTotal b2b_total, b2cl_total, b2cs_total, cdnr_total, cdnur_total, exp_total, total;
    // Tax the recipients pay under reverse charge (within `total`, signed):
    // not part of the company's outward tax liability.
    TaxSplit reverse_charge;
};

// The report of the active company for documents dated from `from` to `to`
// (both "YYYY-MM-DD", inclusive). With the store's document index it reads
// only the period's documents (see period_documents); without, all of them.
Gstr1Report build_gstr1(const AppData& data, std::string_view from, std::string_view to,
                        const DocumentIndex* index = nullptr);

// The dates a return period covers: `fp` is "MMYYYY"; a monthly return
// covers that month, a quarterly one the quarter ending in that month (March,
// June, September or December). False for anything else.
struct DateRange {
    std::string from, to;
};
std::optional<DateRange> return_period_range(std::string_view fp, bool quarterly);

// "dd-mm-yyyy" of a "YYYY-MM-DD" date (the portal's date form).
std::string portal_date(std::string_view iso_date);

}  // namespace cq
