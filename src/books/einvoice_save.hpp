// What the invoice registration portal answered, kept with the documents:
// the IRN, acknowledgement number and date, the signed QR code (and an
// e-way bill made with the IRN), and the IRN's cancellation. Each is one
// operation on the store; a refusal changes nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/store.hpp"

namespace cq {

// What became of one entry of the portal's answer.
struct IrnImported {
    std::string irn, doc_id, number;
    std::string problem;  // empty when it was stored with its document
};

// Imports the portal's signed answer (one entry, a JSON array of them, or
// entries under "Data", as the portal and its bulk tool return them): each
// entry's Irn (64 hexadecimal characters), AckNo, AckDt and SignedQRCode (a
// JWT whose payload names the seller's GSTIN, the document's type, number and
// date and the same IRN) are stored, as returned, with the active company's
// document the QR code names, and its EwbNo, EwbDt and EwbValidTill when
// given. An entry that does not have this shape, names no document, or names
// one that holds another IRN that stands is reported and stores nothing.
// Refused: text that is not JSON. Saved when anything was stored.
std::vector<IrnImported> import_einvoice_answer(Store& store, std::string_view answer_text);

// Cancels the IRN of document `id` with the portal's reason code ("1" to
// "4") and remarks, at `now_local` ("YYYY-MM-DD HH:MM"): within 24 hours of
// its acknowledgement only. Refused: no IRN that stands, a reason outside the
// list, remarks with '"' or '\', and after 24 hours (the advice is a credit
// or debit note). Answers the document as stored.
Document cancel_irn(Store& store, std::string_view id, std::string_view reason_code, std::string_view remarks,
                    std::string_view now_local);

}  // namespace cq
