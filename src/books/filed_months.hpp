// Filed months: a month whose GSTR-1 (or GSTR-3B) the user has marked as
// filed on the portal stays as filed. The one home of "is this date in a
// filed month", of what a save may still do to a document dated in one, and
// of marking and unmarking a month.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"
#include "store/store.hpp"

namespace cq {

inline constexpr std::string_view kGstr1Return = "GSTR-1", kGstr3bReturn = "GSTR-3B";

// "YYYY-MM" of a "YYYY-MM-DD" date, or "" when it is not a calendar date.
std::string month_of(std::string_view date);
// "December 2026" of "2026-12".
std::string month_name(std::string_view month);

// The return a document of this type is filed in: outward supplies
// (sale invoices and our notes) GSTR-1; purchase bills, suppliers' notes and
// the self-invoices of reverse charge GSTR-3B (whose input tax credit and
// reverse-charge tax they carry); "" for any other type.
std::string_view return_of_type(std::string_view doc_type);

// The entry marking this return of the company's month as filed (and not
// unmarked since), or nullptr.
const FiledReturn* filed_return(const AppData& data, std::string_view company, std::string_view return_type,
                                std::string_view month);
// Whether a document of `doc_type` dated `date` lies in a month whose return
// it goes into is marked filed for the company.
bool in_filed_month(const AppData& data, std::string_view company, std::string_view doc_type, std::string_view date);

// Whether two versions of a document differ in anything a return shows:
// number, date, party GSTIN, place of supply, the buyer's kind, export type,
// reverse charge, the note's reference, lines and totals.
bool return_figures_differ(const Document& a, const Document& b);

// What a save may do to a document of a filed month. A refusal names the
// month and the way out: nothing new dated in it, no re-dating into or out
// of it, no cancelling (issue a credit note) nor issuing again what was
// cancelled in it, and, for the returns that take
// no amendments (GSTR-3B), no change of its figures (enter the supplier's
// note instead). An invoice or note of a filed GSTR-1 month whose figures
// change is `amend`: saved with its filed version kept (record_amendment).
struct FiledMonthRule {
    std::optional<std::string> refusal;
    bool amend = false;
};
FiledMonthRule filed_month_rule(const Document* stored, const Document& doc, const AppData& data,
                                std::string_view company);

// Keeps `stored` (the version the filed return holds, or the last amended
// one) on `doc` as an amendment made in the month of `today` (at the
// earliest the month after the document's own).
void record_amendment(Document& doc, const Document& stored, std::string_view today, std::string_view now);

// Marks a month's return as filed for the active company (or `company_id`
// when given). Refused: a return type other than GSTR-1 and GSTR-3B, a
// period not of the form "YYYY-MM", a filing date that is not a date, a
// company the store does not have; conflict: a month already marked.
struct FiledMark {
    std::string company_id, return_type, period, ack_no, filed_on;
};
FiledReturn mark_filed(Store& store, FiledMark mark);
// Unmarks it, keeping the entry with the time and the reason (required).
// Not found: a month not marked.
FiledReturn unmark_filed(Store& store, FiledMark mark, std::string reason);

}  // namespace cq
