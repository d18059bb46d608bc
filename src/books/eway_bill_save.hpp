// What the e-way bill portal answered, kept with the document: the bill's
// number, date and validity, and the vehicle changes made since (Part B).
// Each is one operation on the store; a refusal changes nothing.
#pragma once

#include <string_view>

#include "store/store.hpp"

namespace cq {

// Records the e-way bill the portal generated for document `id` from the
// portal's answer text (read_eway_answer: the number, and the generation date
// and validity when the text has them). A validity the text does not give is
// worked out from the generation date (now, `now_local` "YYYY-MM-DD HH:MM",
// when the text has none), the document's distance and vehicle type.
// Refused: text without a 12-digit number, a document that moves no goods;
// not found: no such document. Answers the document as stored.
Document record_eway_bill(Store& store, std::string_view id, std::string_view answer_text, std::string_view now_local);

// Records a change of vehicle on document `id`, which must have an e-way
// bill: the new vehicle (in a form the portal takes) becomes the document's
// vehicle number. Refused: no e-way bill yet, a vehicle number of another
// form, no place or state of the change.
Document record_vehicle_update(Store& store, std::string_view id, VehicleUpdate update);

// Whether an issued document needs an e-way bill (eway_bill_need, for its
// company) and has none recorded: the register's "needs an e-way bill, none
// recorded" filter.
bool eway_bill_due(const Document& doc, const AppData& data);

// Whether a document is one to report to the invoice registration portal
// (einvoice_reportable) for a company e-invoicing applies to, and has no IRN
// that stands: the register's "to report, no IRN" filter.
bool einvoice_due(const Document& doc, const AppData& data);

// The register row's e-way bill members (JSON text without braces):
// "eway_bill_number", "eway_bill_valid_until" and "eway_bill_due", and the
// IRN's "einvoice_status" ("active", "cancelled" or "") and "einvoice_due".
std::string eway_register_members(const Document& doc, const AppData& data);

}  // namespace cq
