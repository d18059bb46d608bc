// The day book: the vouchers of one day with the day's card sums and debit
// and credit totals. Pure: no I/O, no locks.
//
// Rows are every document of the active company dated that day (of one type
// when a type is given), in store order. Drafts and cancelled documents are
// listed with their status but add to no card and no total. What is paid on
// an issued bill itself follows it as a row of its own and counts as the
// receipts (or payments) do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/amounts.hpp"
#include "store/records.hpp"

namespace cq {

struct DayBookRow {
    std::string doc_id, number, doc_type, party, status;
    Paise amount = 0;           // grand total
    bool debit_column = false;  // shown under Debit, else under Credit
    bool counted = false;       // added to the cards and totals
    // The money paid on a bill itself (at the counter), on a row of its own
    // after the bill's: a receipt for a sale, a payment for a purchase bill.
    bool paid_on_bill = false;
    std::string modes;  // "Cash + UPI"; empty when the modes were not recorded
};

struct DayBookCard {
    Paise total = 0;
    int count = 0;
};

struct DayBook {
    std::string date, type;
    std::vector<DayBookRow> rows;
    DayBookCard sales, purchases, receipts, payments;
    Paise debit = 0, credit = 0;  // footer totals
};

DayBook build_daybook(const AppData& data, std::string_view date, std::string_view type);

}  // namespace cq
