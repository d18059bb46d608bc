// The reports as tables: what the screens show and what the CSV and
// spreadsheet exports hold, from one list of columns per table.
#pragma once

#include <vector>

#include "reports/daybook.hpp"
#include "reports/gstr1.hpp"
#include "reports/gstr3b.hpp"
#include "reports/table.hpp"

namespace cq {

// B2B, B2CL, B2CS, exports, nil/exempt/non-GST, CDNR, CDNUR, HSN (B2B and
// B2C from May 2025, else one), documents issued, rate-wise summary and
// warnings, in that order; ids "b2b", "b2cl", "b2cs", "exp", "nil", "cdnr",
// "cdnur", "hsn_b2b", "hsn_b2c" (or "hsn"), "docs", "rates", "warnings". Note rows show
// amounts as on the note, with its type; their footers are net (credit notes
// subtract).
std::vector<Table> gstr1_tables(const Gstr1Report& report);

// GSTR-3B: "3_1" outward and reverse-charge inward supplies, "3_1_1"
// supplies through e-commerce operators, "3_2" inter-state supplies to
// unregistered buyers, "4" eligible ITC, "5" exempt, nil-rated and non-GST
// inward supplies, "5_1" interest and late fee, "6_1" payment of tax (the
// credit of each head that pays each head of the liability, and the cash),
// "purchases" the purchase register the ITC comes from, "warnings".
std::vector<Table> gstr3b_tables(const Gstr3bReport& report);

// The day book's rows with the daily totals as footer (id "daybook").
Table daybook_table(const DayBook& book);

// One row per document (id "documents").
Table register_table(const std::vector<const Document*>& documents);

}  // namespace cq
