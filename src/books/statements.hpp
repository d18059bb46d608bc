// What parties owe and have paid, as the outstanding list and a party's
// ledger (statement of account), for one company, from the books index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "books/books_index.hpp"

namespace cq {

// The age bucket of a balance `days` past its due date: "0-30" (also not
// yet due), "31-60", "61-90" or "90+".
std::string_view age_bucket(std::int64_t days);

// {"side","as_of","total","buckets":{..},"parties":[{"name","customer_id" or
// "supplier_id","gstin","phone","opening_balance","balance","buckets","documents":[..]}]}:
// every party of `company` with something open on `as_of` (a "YYYY-MM-DD"
// day), biggest balance first. A bill's age runs from its due date (its date
// when it has none); opening balances count in the oldest bucket; receipts
// and credit notes not set against a bill lower the oldest buckets first.
// Each party also answers "open_bills" (how many) and "most_days_overdue".
// `only_party` (a party key, see party_key) limits the list to one party;
// without `with_documents` the parties' "documents" lists are left out (a
// store of many unpaid bills would otherwise send them all).
struct OutstandingQuery {
    Side side = Side::receivable;
    std::string as_of;
    std::string only_party;
    bool with_documents = true;
};
nlohmann::ordered_json outstanding(const AppData& data, const BooksIndex& books, std::string_view company,
                                   const OutstandingQuery& query);

// Who a ledger is of: a customer or supplier by id, or a party typed by name.
struct LedgerParty {
    Side side = Side::receivable;
    std::string id;    // "" for a party by name
    std::string name;  // used when id is empty
};

// {"party":{..},"from","to","opening","entries":[{"id","date","doc_type","number","debit","credit","balance",
// "paid_on_bill"}],"closing"}: what was paid on a bill itself follows the
// bill as an entry of its own, marked paid_on_bill;
// bills (and debit notes) on the debit side of a customer, receipts and
// credit notes on the credit side; for a supplier bills are credits and
// payments debits. Balances are what the party owes us (customers) or we owe
// them (suppliers). `from`/`to` are inclusive days, "" for no bound.
nlohmann::ordered_json ledger(const AppData& data, const BooksIndex& books, std::string_view company,
                              const LedgerParty& who, std::string_view from, std::string_view to);

}  // namespace cq
