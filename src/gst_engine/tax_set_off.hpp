// Paying a month's tax from the input tax credit (CGST Act s. 49(5), s. 49A
// and rule 88A), head by head, in whole paise. Pure: no I/O, no state.
//
// The order the law sets:
//  1. IGST credit first against IGST, then against CGST and SGST/UTGST; it is
//     used up before any CGST or SGST credit is touched. Between CGST and
//     SGST (any order and proportion, rule 88A) it goes first where that
//     head's own credit falls short, then to CGST, then to SGST.
//  2. CGST credit against CGST, then IGST; never against SGST/UTGST.
//  3. SGST/UTGST credit against SGST/UTGST, then IGST; never against CGST.
//  4. Cess credit against cess only, and no other credit against cess.
// What the credit leaves unpaid is paid in cash.
#pragma once

#include "store/money_bounds.hpp"

namespace cq {

// An amount per tax head.
struct TaxHeads {
    Paise igst = 0, cgst = 0, sgst = 0, cess = 0;
    bool operator==(const TaxHeads&) const = default;
};

// How one head of the liability is paid: the credit of each head used for
// it, and the cash.
struct HeadPayment {
    Paise payable = 0;
    Paise igst_credit = 0, cgst_credit = 0, sgst_credit = 0, cess_credit = 0;
    Paise cash = 0;
    bool operator==(const HeadPayment&) const = default;
};

struct SetOff {
    HeadPayment igst, cgst, sgst, cess;
    TaxHeads credit_left;  // carried forward to the next period

    TaxHeads cash() const { return {igst.cash, cgst.cash, sgst.cash, cess.cash}; }
};

// The payment of `liability` from `credit`. A negative liability (notes
// exceeding the supplies of a head) leaves nothing to pay, and a negative
// credit gives none.
SetOff set_off(const TaxHeads& liability, const TaxHeads& credit);

}  // namespace cq
