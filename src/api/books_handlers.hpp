// What parties owe: the outstanding list and a party's ledger.
#pragma once

#include "api/app_state.hpp"
#include "api/http_types.hpp"

namespace cq {

// GET /api/outstanding?side=receivable|payable&as_of=YYYY-MM-DD: the active
// company's open bills per party, aged (see books/statements.hpp). side
// defaults to receivable, as_of to today; customer_id, supplier_id or name
// keep one party; documents=none leaves out the lists of bills. An as_of,
// from or to that is not a calendar date (2025-02-30) is refused with 400.
Response handle_outstanding(AppState& state, const Request& req);

// GET /api/ledger?customer_id=..|supplier_id=..|name=..[&side=payable][&from][&to]:
// a party's statement of account for the active company.
Response handle_ledger(AppState& state, const Request& req);

}  // namespace cq
