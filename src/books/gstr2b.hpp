// GSTR-2B, the statement of what suppliers filed for a month, against the
// purchase bills and supplier notes of the books: the portal's JSON taken in
// (several files of a large month together; a file taken twice changes
// nothing), then each 2B document matched with a bill by the ladder the
// accounting tools use, the user's own pairings over it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.hpp"

namespace cq {

// What one portal file holds.
struct Gstr2bFile {
    std::string gstin, period, generated;  // period "2026-04" (from rtnprd "042026")
    std::vector<Gstr2bEntry> entries;
};

// Reads the portal's GSTR-2B JSON: its `data` object (at the top, or inside
// `data` as the portal's API answers it) with `gstin`, `rtnprd`, `gendt` and
// `docdata`, whose sections b2b and b2ba (`inv`: `inum`, `dt`, `val`,
// `txval`, `igst`, `cgst`, `sgst`, `cess`, `itcavl`, `rsn`; b2ba also
// `oinum`), cdnr and cdnra (`nt`: `ntnum`, `typ` C or D, the same amounts;
// cdnra also `ontnum`), each under its supplier's `ctin` and `trdnm`; isd
// (`doclist`: `docnum`, `docdt`, `doctyp`, `itcelg`) and impg (`boenum`,
// `boedt`, `portcode`, `txval`, `igst`, `cess`). Refused (Failure): text that
// is no such JSON, a period or date it cannot read.
Gstr2bFile read_gstr2b(std::string_view text);

// The key of a 2B entry within its statement: section, supplier, number, date.
std::string gstr2b_entry_key(const Gstr2bEntry& entry);

struct Gstr2bImported {
    std::string period;
    std::size_t added = 0, total = 0;
    bool already = false;  // this very file was taken in before: nothing changed
};

// Takes a portal file into the active company's statement of its month,
// made when there is none: its entries replace those with the same key.
// Refused: the file is of another GSTIN than the company's (when the company
// has one).
Gstr2bImported import_gstr2b(Store& store, std::string_view text);

enum class MatchStatus { matched, suggested, mismatch, only_in_2b, only_in_books };
std::string_view match_status_name(MatchStatus status);

struct MatchDifference {
    std::string field;  // "date" (by days), "taxable", "igst", "cgst", "sgst", "cess" (by rupees, 2B less books)
    double by = 0;
};

struct Gstr2bRow {
    MatchStatus status = MatchStatus::only_in_2b;
    std::string how;  // "exact", "number", "number_only", "amount", "manual" ("" when unpaired)
    int entry = -1;   // the statement's entry, -1 for a bill only in the books
    std::string entry_key;
    std::string document_id;  // the bill, "" for an entry only in 2B
    std::vector<MatchDifference> differences;
};

struct Gstr2bTotals {
    std::size_t count = 0;
    std::int64_t taxable = 0, tax = 0;  // paise
};

// Input tax by what 2B allows: the tax of matched bills where 2B shows the
// credit available (supplier credit notes taking theirs off), and what is
// deferred (bills only in the books, bills 2B marks without credit, bills
// whose figures disagree), in paise. Reverse-charge bills are in neither:
// their credit comes from the tax paid on them.
struct Gstr2bCredit {
    std::int64_t igst = 0, cgst = 0, sgst = 0, cess = 0;
    std::vector<std::string> deferred;  // document ids
};

struct Gstr2bReconciliation {
    std::string period;
    const Gstr2bStatement* statement = nullptr;  // null: no 2B for the month yet
    std::vector<Gstr2bRow> rows;                 // 2B's entries in their order, then the bills only in the books
    Gstr2bTotals totals[5];                      // by MatchStatus
    Gstr2bCredit credit;
};

inline constexpr double kGstr2bTolerance = 1.0;  // rupees, per amount
inline constexpr int kGstr2bDateWindow = 10;     // days

// The month's bills (purchase bills, supplier credit and debit notes of the
// active company, issued, dated in the month) against its statement, by the
// ladder: the user's pairings first; then exact (GSTIN, number, date, the
// taxable value and each tax within `tolerance`); then the number
// normalised (bill_number.hpp) with dates within kGstr2bDateWindow days;
// then the number alone. A pair of the first steps whose amounts differ
// beyond the tolerance is a mismatch, as is one of the last (its date).
// Last, a bill and an entry of the same supplier with different numbers but
// every amount within the tolerance, each the only one of its kind, are
// suggested: never matched until the user pairs them.
Gstr2bReconciliation reconcile_gstr2b(const AppData& data, std::string_view period,
                                      double tolerance = kGstr2bTolerance);

// Pairs an entry of the month's statement with a bill (`document_id`), or
// keeps it apart from every bill (""): refused when the statement, the entry
// or the bill is not there. undo_pairing drops the user's pairing of the entry.
void pair_gstr2b(Store& store, std::string_view period, std::string_view entry_key, std::string_view document_id);
void undo_pairing(Store& store, std::string_view period, std::string_view entry_key);

// The books' side of a bill: its taxable value and each tax, as it claims them
// (not the bill's balance figures of books/balances.hpp).
struct PurchaseClaim {
    std::string gstin, number, date;
    double taxable, igst, cgst, sgst, cess;
};
PurchaseClaim purchase_claim(const Document& doc);

}  // namespace cq
