// E-way bills (Rule 138 of the CGST Rules): which documents move goods and how
// the portal names them, when a movement needs an e-way bill, how long one
// is valid, and the forms the portal takes for PIN codes, vehicle numbers
// and document numbers. Pure: no I/O, no locks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "gst_engine/address.hpp"
#include "store/records.hpp"

namespace cq {

// How the portal names a movement: supply type ("O" outward, "I" inward),
// sub-supply type ("1" supply ... "12" exhibition or fairs) and document
// type ("INV", "BIL", "BOE", "CHL", "CNT", "OTH").
struct EwayKind {
    std::string_view supply_type, sub_supply_type, doc_type;
    std::string_view sub_supply_desc;  // for sub-type "8" (others): what the movement is
};

// The kind of movement a document of this type is, or nullopt for a type
// that moves no goods (quotations, orders, payments, debit notes): a sale
// invoice is an outward supply (an export when its place of supply is out
// of India) on a tax invoice, or on a bill of supply when none of its lines
// bears tax; a delivery challan an outward "others" movement; a job-work
// challan goods sent for job work; a credit note for goods sent back (its
// reason "Sales Return") goods coming back; a purchase invoice an inward
// supply.
std::optional<EwayKind> eway_kind_of(const Document& doc);

// Whether the portal allows this sub-supply type with this document type
// for this supply type (its published table of combinations).
bool eway_combination_allowed(std::string_view supply_type, std::string_view sub_supply_type,
                              std::string_view doc_type);

// A line supplies a service when its code is a SAC (starts "99"); a goods
// line has any other code, or none.
bool is_service_line(const DocumentItem& line);

// The consignment value (Rule 138, explanation 2), in rupees: the value of
// the goods under section 15 with the CGST, SGST, IGST and cess charged on
// them, leaving out services and exempt goods (nil-rated, exempt and non-GST
// lines).
double consignment_value(const Document& doc);

// A state's own limit for movements within it, where it notified one other
// than the Rule's ₹50,000: the limit in rupees, or, for `notified_goods_only`,
// no limit at all because only the goods the state lists need an e-way bill
// within it.
struct IntraStateLimit {
    std::string_view state_code;
    double limit;
    bool notified_goods_only;
};
// The limit within the state `state_code` (two digits).
IntraStateLimit intra_state_limit(std::string_view state_code);

// The value above which an inter-state movement needs an e-way bill.
inline constexpr double kInterStateLimit = 50000.0;

struct EwayNeed {
    bool needed = false;
    std::string reason;  // why it is, or is not, needed, as the page shows it
};

// Whether an issued document needs an e-way bill: one that moves goods, inter-
// state with a consignment value above ₹50,000, within a state above that
// state's limit, and goods sent to a job worker in another state whatever
// their value (Rule 138(1), second proviso). Drafts and cancelled documents
// need none. The company's state is where the goods leave from (its dispatch
// address's when the document names one) or, for inward movements, arrive.
EwayNeed eway_bill_need(const Document& doc, const Profile& company);

// The end of an e-way bill's validity: one day for every 200 km or part of
// it (every 20 km for over-dimensional cargo), each day ending at midnight of
// the day after the one it was generated on. `generated` is
// "YYYY-MM-DD HH:MM" (or a bare date); the answer is "YYYY-MM-DD 23:59", or
// nullopt when `generated` is not a date or the distance is not positive.
std::optional<std::string> eway_valid_until(std::string_view generated, double distance_km, bool over_dimensional);

// The portal's transport mode code of a document's delivery mode: "2" rail,
// "3" air, "4" ship, "1" road for anything else.
std::string eway_trans_mode(std::string_view delivery_mode);
// "O" for over-dimensional cargo (a delivery mode that names it), else "R".
std::string eway_vehicle_type(std::string_view delivery_mode);

// The forms the portal takes.
// is_pin_code: gst_engine/address.hpp.
bool is_eway_doc_number(std::string_view no);  // 1 to 16 of A-Z a-z 0-9 / -
// A vehicle number in one of the portal's formats: AB12A1234, AB121234,
// AB12AB1234, AB12ABC1234, AB123A1234, ABC1234 (the first two letters a
// state's), DF followed by digits and letters (defence), TM, BP or NP
// followed by at least 5 more letters or digits (temporary, Bhutan, Nepal).
bool is_vehicle_number(std::string_view vehicle);

// The most distance the portal takes (km).
inline constexpr double kMaxEwayDistance = 4000.0;

// What the portal's answer says of a bill, read from text pasted from it: the
// 12-digit e-way bill number, the date and time it was generated and the end
// of its validity, each date written dd/mm/yyyy with an optional time
// (hh:mm[:ss] with AM or PM, or 24-hour), taken as "YYYY-MM-DD HH:MM".
struct EwayAnswer {
    std::string number, date, valid_until;
};
std::optional<EwayAnswer> read_eway_answer(std::string_view text);

}  // namespace cq
