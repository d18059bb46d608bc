// E-invoices as the invoice registration portal's bulk tool takes them: a
// JSON array of INV-01 (schema 1.1) documents, each with Version, TranDtls,
// DocDtls, SellerDtls, BuyerDtls, DispDtls and ShipDtls where the document
// names those addresses, ItemList, ValDtls, and ExpDtls, EwbDtls, RefDtls
// and PayDtls where they apply. Every document is checked first by the
// portal's published validations; the file is written only when none of the
// chosen documents has a problem.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/eway_bill_file.hpp"

namespace cq {

// The file of the active company's documents `ids`, checked as of `today`
// ("YYYY-MM-DD"). The problems, file and name as for e-way bills; the name is
// "EINV_<gstin>_<today>.json".
EwayBillFile build_einvoice_file(const AppData& data, const std::vector<std::string>& ids, std::string_view today);

// The portal's cancellation request of a cancelled IRN:
// {"Irn": ..., "CnlRsn": "1".."4", "CnlRem": remarks}.
std::string einvoice_cancel_json(const Document& doc);

}  // namespace cq
