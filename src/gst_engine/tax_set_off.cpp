#include "gst_engine/tax_set_off.hpp"

#include <algorithm>

namespace cq {
namespace {

// Uses as much of `credit` as `head` still owes, and books it as credit of that kind.
void pay(HeadPayment& head, Paise& unpaid, Paise& credit, Paise HeadPayment::*kind, Paise at_most) {
    const Paise used = std::min({credit, unpaid, at_most});
    if (used <= 0) return;
    head.*kind += used;
    unpaid -= used;
    credit -= used;
}

void pay(HeadPayment& head, Paise& unpaid, Paise& credit, Paise HeadPayment::*kind) {
    pay(head, unpaid, credit, kind, unpaid);
}

}  // namespace

SetOff set_off(const TaxHeads& liability, const TaxHeads& credit) {
    auto owed = [](Paise p) { return std::max<Paise>(p, 0); };
    SetOff s;
    s.igst.payable = owed(liability.igst);
    s.cgst.payable = owed(liability.cgst);
    s.sgst.payable = owed(liability.sgst);
    s.cess.payable = owed(liability.cess);
    Paise igst = s.igst.payable, cgst = s.cgst.payable, sgst = s.sgst.payable, cess = s.cess.payable;
    TaxHeads left{owed(credit.igst), owed(credit.cgst), owed(credit.sgst), owed(credit.cess)};

    // IGST credit: IGST, then where CGST's and SGST's own credit falls short,
    // then whatever CGST and SGST still owe.
    pay(s.igst, igst, left.igst, &HeadPayment::igst_credit);
    pay(s.cgst, cgst, left.igst, &HeadPayment::igst_credit, std::max<Paise>(cgst - left.cgst, 0));
    pay(s.sgst, sgst, left.igst, &HeadPayment::igst_credit, std::max<Paise>(sgst - left.sgst, 0));
    pay(s.cgst, cgst, left.igst, &HeadPayment::igst_credit);
    pay(s.sgst, sgst, left.igst, &HeadPayment::igst_credit);

    // CGST and SGST credit: their own head, then IGST.
    pay(s.cgst, cgst, left.cgst, &HeadPayment::cgst_credit);
    pay(s.sgst, sgst, left.sgst, &HeadPayment::sgst_credit);
    pay(s.igst, igst, left.cgst, &HeadPayment::cgst_credit);
    pay(s.igst, igst, left.sgst, &HeadPayment::sgst_credit);

    pay(s.cess, cess, left.cess, &HeadPayment::cess_credit);

    s.igst.cash = igst;
    s.cgst.cash = cgst;
    s.sgst.cash = sgst;
    s.cess.cash = cess;
    s.credit_left = left;
    return s;
}

}  // namespace cq
