// The papers of a reverse-charge purchase from an unregistered supplier
// (CGST Act s. 31(3)(f) and (g)): the self-invoice the recipient issues for
// the supply made to it, and the payment voucher for paying the supplier,
// each in its own number series. They follow their purchase bill: made when
// it is issued, brought in line when it changes, cancelled with it. Pure.
#pragma once

#include <optional>

#include "store/records.hpp"

namespace cq {

// Whether the purchase needs them: an issued (or cancelled, once they exist)
// purchase bill under reverse charge whose supplier has no GSTIN.
bool needs_reverse_charge_papers(const Document& purchase);

// The self-invoice (doc_type "self_invoice") or the payment voucher
// ("rcm_payment_voucher") for the purchase: its supplier, date, place of
// supply and lines, reverse charge, the purchase's status, computed for the
// company. `existing` (the one made before) keeps its id, number and
// creation time; without it, id and number are empty for the save to give.
Document reverse_charge_paper(std::string_view doc_type, const Document& purchase, const Document* existing,
                              const Profile& company);

}  // namespace cq
