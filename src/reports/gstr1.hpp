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
//  - Amendments (tables 9A, 9C, 10): an invoice or note of a filed month
//    changed later is filed in its month as it stood (Document::amendments)
//    and, in the return of the month the change was made in, in B2BA, B2CLA,
//    EXPA, CDNRA or CDNURA as it stands now with its original number and
//    date, or, for a supply to an unregistered buyer netted into B2CS, as a
//    B2CSA row: the original month's row (place of supply and rate) as it
//    now stands. A credit or debit note to an unregistered buyer on an
//    invoice of an earlier month revises that month's B2CS row the same way
//    (the portal takes no negative B2CS row), so the file and GSTR-3B count
//    it alike, in the month of the note.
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
    // In an amendment table: the number and date first filed, the month.
    std::string amended_number, amended_date;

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

// A revised B2CS row of an earlier month (B2CSA): `month` "MMYYYY".
struct B2csaRow {
    std::string month;
    bool inter_state = false;
    std::string pos;
    double rate = 0;
    TaxSplit amounts;  // the row as it now stands
    TaxSplit change;   // what this period's documents changed in it (signed)
};

// Whether the portal takes a B2CS or B2CSA row: none of its figures is
// negative. A row it does not take is left out of the file and of GSTR-3B
// alike, and warned of.
bool b2cs_row_filed(const TaxSplit& amounts);

// What the amended invoices and notes of the period (other than the B2CS
// rows, which carry their own change) change in the earlier months'
// outward supplies, as GSTR-3B counts them in this period.
struct AmendedChange {
    TaxSplit taxable_supplies, zero_rated;                             // signed differences (3.1(a), 3.1(b))
    TaxSplit reverse_charge;                                           // of them, tax the recipients pay
    std::vector<std::pair<std::string, TaxSplit>> unregistered_inter;  // 3.2: by place of supply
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
// 1 sale invoices, 2 self-invoices (inward supplies from unregistered
// persons under reverse charge), 4 debit notes, 5 credit notes, 7 the
// payment vouchers of those supplies, 9 job-work challans; a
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
    std::vector<Gstr1Doc> b2b;    // by GSTIN, date, number
    std::vector<Gstr1Doc> b2cl;   // by place of supply, date, number
    std::vector<B2csRow> b2cs;    // by place of supply, rate
    std::vector<Gstr1Doc> cdnr;   // by GSTIN, date, number
    std::vector<Gstr1Doc> cdnur;  // by date, number
    std::vector<Gstr1Doc> exp;    // by export type, date, number
    // Amendments made in the period of documents of earlier months.
    std::vector<Gstr1Doc> b2ba, b2cla, expa, cdnra, cdnura;
    std::vector<B2csaRow> b2csa;  // by month, place of supply, rate
    AmendedChange amended;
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
// (both "YYYY-MM-DD", inclusive).
Gstr1Report build_gstr1(const AppData& data, std::string_view from, std::string_view to);

// A document as the return of a period ending in `month` ("YYYY-MM") takes
// it: as it stood before the first change made after that month, or as it
// stands.
Document version_as_of(const Document& doc, std::string_view month);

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
