// E-invoicing (Rule 48(4) of the CGST Rules): which documents a company that
// must e-invoice reports to the invoice registration portal, how the
// portal's schema names them, the forms it takes, and what an IRN fixes on
// a document. Pure: no I/O, no locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// The schema version of the files written (INV-01).
inline constexpr std::string_view kEinvoiceSchemaVersion = "1.1";

// The einvoice.status of a document whose IRN stands, and of one cancelled.
inline constexpr std::string_view kIrnActive = "active", kIrnCancelled = "cancelled";

// Whether a document is one to report: an issued sale invoice, credit note or
// debit note to a registered buyer (B2B), to an SEZ, an export or a deemed
// export. A sale to a buyer without a GSTIN that is not an export (B2C)
// never is.
bool einvoice_reportable(const Document& doc);

// The schema's supply type: "B2B", "SEZWP", "SEZWOP", "EXPWP", "EXPWOP", "DEXP".
std::string einvoice_supply_type(const Document& doc);
// The schema's document type: "INV", "CRN", "DBN" ("" for other types).
std::string einvoice_doc_type(const Document& doc);

// The portal's document number: 1 to 16 of A-Z, 0-9, / and -, not starting
// with 0, / or -.
bool is_einvoice_doc_number(std::string_view number);
// Whether a number prefix has lower-case letters the portal would refuse.
bool has_lower_case(std::string_view text);
// Text the portal takes: no '"' and no '\'.
bool is_einvoice_text(std::string_view text);

// The most the round-off may be, either way (rupees).
inline constexpr double kMaxRoundOff = 99.99;
// The portal's tolerance between a figure and what its parts add up to (rupees).
inline constexpr double kEinvoiceTolerance = 1.0;

// Whether a document of `doc_date` may still be reported on `today` by a
// company under the 30-day limit (both "YYYY-MM-DD"): not older than 30 days.
bool within_reporting_limit(std::string_view doc_date, std::string_view today);

// What the IRN of `stored` covers and `saved` changes, as a message; nullopt
// when nothing it covers changes or the document has no IRN that stands.
// Covered: the type, number and date, the buyer, the places, the reverse
// charge, the export details, the lines and the totals.
std::optional<std::string> irn_edit_problem(const Document& stored, const Document& saved);

// The portal's cancellation reasons: "1" duplicate, "2" data entry mistake,
// "3" order cancelled, "4" others.
bool is_irn_cancel_reason(std::string_view code);
// Whether an IRN acknowledged at `ack_date` ("YYYY-MM-DD HH:MM[:SS]", local
// time) may still be cancelled at `now` (the same form): within 24 hours.
bool within_cancel_window(std::string_view ack_date, std::string_view now);
// An acknowledgement date of that form ("YYYY-MM-DD HH:MM", seconds optional).
bool is_ack_date(std::string_view ack_date);

}  // namespace cq
