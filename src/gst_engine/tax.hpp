// The tax computation of a document against the active company's profile:
// intra- or inter-state supply, line taxes, document totals, round-off to
// whole rupees and the amount in words. Pure: no I/O, no locks, no state.
//
// The arithmetic is exact decimal arithmetic on the amounts as typed (see
// decimal.hpp): 18 % of 100.75 is 18.135 and rounds to 18.14, 2.5 % of 94.99
// is 2.37475 and rounds to 2.37. A line's taxable value is rounded to paise
// first (1 x 15.495 is 15.50, as printed) and its tax taken on that, so the
// tax on the paper is the tax on the printed value; then each line's tax per
// head, the document's totals and the grand total are rounded. The gross and
// discount keep every digit. Compensation cess is one more head, taken the
// same way: its percentage of the line's taxable value plus its amount per
// unit times the quantity, rounded to paise per line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// Nearest whole number (hundredth) of the decimal value x was typed as,
// halves away from zero: 2.5 -> 3, -2.5 -> -3, 0.125 -> 0.13, 1.005 -> 1.01.
double round_whole(double x);
double round_paise(double x);

// The two-digit state code a text names: its first two characters when both
// are ASCII digits (a GSTIN), else the two digits between the first "(" and
// the first ")" (a state-list entry such as "Maharashtra ( 27 )"), else "".
std::string state_code_of(std::string_view text);

// A GSTIN, a document number or an HSN code as the portal compares it:
// white space around it dropped, letters upper-cased
// ("29aaaaa0000a1z5 " -> "29AAAAA0000A1Z5").
std::string trimmed_upper(std::string_view typed);

// The company's state: its `state_code` when that is two digits, else the
// code of its GSTIN.
std::string company_state_code(const Profile& company);

// The state of the place of supply of a sale, which decides the tax head and
// the return tables alike: the code in `place_of_supply` when it has one
// ("Maharashtra ( 27 )", "27-Maharashtra"); else `customer_state_code` when it
// is two digits; else the first two digits of `customer_gstin` when it has the
// form of a GSTIN ("URP" or a PAN never decides); else "".
std::string place_of_supply_code(const Document& doc);

// On a supply made to us (a purchase: is_inward_type), whose party fields
// hold the supplier: the supplier's state, the first two digits of
// `customer_gstin` when it has the form of a GSTIN, else `customer_state_code`
// when it is two digits, else the code in `customer_state` ("Gujarat ( 24 )");
// "" when none says.
std::string supplier_state_code(const Document& doc);
// ... and its place of supply: the code in `place_of_supply` when it has one,
// else the company's own state (the goods come to us, the service is ours).
std::string inward_place_code(const Document& doc, const Profile& company);

// The two states a document's tax heads are decided by: the supplier's and
// the place of supply's. On a sale the company is the supplier
// (company_state_code, place_of_supply_code); on a purchase the party is
// (supplier_state_code, inward_place_code).
struct SupplyStates {
    std::string supplier, place;
};
SupplyStates supply_states(const Document& doc, const Profile& company);

// A supply is inter-state (IGST) when the supplier's state and the state of
// the place of supply are both known and differ; an unknown state on either
// side makes it one within the state (CGST and SGST). The tax computation and
// the returns both decide by this.
bool is_inter_state(std::string_view supplier_state, std::string_view place_state);
// The tax heads of a document: IGST when it is inter-state by its
// supply_states. A sale to an SEZ unit or developer is inter-state wherever
// it is. A purchase whose `tax_type_override` is "inter" or "intra" is taken
// as the supplier charged it.
bool is_inter_state(const Document& doc, const Profile& company);

// What a stored document's lines were taxed as: true for IGST, false for
// CGST and SGST, nullopt when no line bears either (every rate 0, no lines).
std::optional<bool> stored_inter_state(const Document& doc);

// The heads a computed or stored document is shown and printed with: IGST
// (true) as its lines were taxed (stored_inter_state), and where no line
// tells (an export under bond, a bill of supply) by is_inter_state. An
// inter-state document shows its IGST head even when the IGST is 0.
bool taxed_inter_state(const Document& doc, const Profile& company);
// A stored supply made to us whose lines were taxed otherwise than
// is_inter_state now makes it (a place of supply once copied from the
// supplier, a supplier's state corrected since): filed as stored, and named
// so that it can be put right.
bool stored_heads_disagree(const Document& doc, const Profile& company);
// "igst" or "cgst_sgst", as the document answers of the API carry it in
// `tax_heads`; "" for a payment, which bears no tax.
std::string_view tax_heads_name(const Document& doc, const Profile& company);

// What a line supplies: its own `supply_kind` when that is "taxable", "nil",
// "exempt" or "non_gst"; otherwise "nil" at rate 0 and "taxable" at any other
// rate. Only taxable lines bear tax.
std::string_view supply_kind_of(const DocumentItem& line);

// What an item-bearing document is as a paper: "bill_of_supply" when every
// line is nil-rated, exempt or non-GST (a bill of supply), "invoice_cum_bill"
// when some are and some are taxable (an invoice-cum-bill of supply), else
// "tax_invoice" (also for a document without lines).
std::string_view bill_kind(const Document& doc);

// The place-of-supply code of a supply out of India ("Other Countries ( 96 )").
inline constexpr std::string_view kExportStateCode = "96";
bool is_export(const Document& doc);

// The kinds of buyer in `customer_kind` (and Party::buyer_kind) besides "".
inline constexpr std::string_view kSezBuyer = "sez", kDeemedExportBuyer = "deemed_export";
// A sale (not a supply made to us) to an SEZ unit or developer, or a deemed export.
bool is_sez_supply(const Document& doc);
bool is_deemed_export(const Document& doc);
// Zero-rated supplies: exports and supplies to an SEZ.
bool is_zero_rated(const Document& doc);
// A zero-rated supply under bond or letter of undertaking ("WOPAY" in
// `export_type`): its lines keep their rate but bear no tax and no cess.
bool is_zero_rated_without_tax(const Document& doc);
// "export", "sez" or "deemed_export" for those supplies, else "".
std::string_view supply_class(const Document& doc);

// Payments carry their amount in payment_received and have no lines.
bool is_payment_type(std::string_view doc_type);

// The most a purchase's billed figure of one head may differ from the
// computed one (rupees): rounding on the supplier's side, nothing more.
inline constexpr double kBilledTaxTolerance = 1.00;

// Whether the document carries the supplier's own tax figures: a supply made
// to us with `billed_tax` set.
bool keeps_billed_tax(const Document& doc);

// Overwrites every computed value of the document: each line's taxable value,
// rates, amounts, cess and total (a nil-rated, exempt or non-GST line gets
// rate 0 and no tax or cess), and the document's totals, round-off, grand
// total and amount in words. Under reverse charge the recipient pays the tax:
// it is computed and shown as always, but the grand total is the taxable
// total rounded to whole rupees. A purchase that keeps its billed figures
// (keeps_billed_tax) keeps its computed totals too, but its grand total is
// the taxable total and the billed heads. Payment documents get no lines and
// their amount (payment_received rounded to paise) as taxable total and grand
// total.
void calculate(Document& doc, const Profile& company);

}  // namespace cq
