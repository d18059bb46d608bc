// The GSTR-3B summary return of a period for the active company: outward
// supplies from the same figures as the GSTR-1 return (net of credit and
// debit notes), and the input tax credit from the purchase register.
// Pure: no I/O, no locks.
//
// Table 3.1:
//  (a) osup_det: taxable outward supplies (B2B, B2CL, B2CS and their notes);
//      the value of supplies under reverse charge counts, their tax does not
//      (the recipient pays it);
//  (b) osup_zero: exports (place of supply "96"), supplies to SEZ units and
//      developers (with IGST or under letter of undertaking), and notes on
//      them; deemed exports are taxable supplies of (a);
//  (c) osup_nil_exmp: nil-rated and exempt supplies;
//  (d) isup_rev: inward supplies on which the company pays under reverse
//      charge: purchase bills marked `reverse_charge`;
//  (e) osup_nongst: non-GST supplies.
// Table 3.2: of (a), inter-state supplies to unregistered buyers per place
// of supply (taxable value and IGST).
// Table 3.1.1: supplies through electronic commerce operators (s. 9(5));
// documents name no operator, so both rows are zero.
// Table 4: ITC available: "ISRC" (4(A)(3)) the tax of the reverse-charge
// bills, "OTH" (4(A)(5)) the tax of the other purchase bills from suppliers
// with a GSTIN, suppliers' debit notes adding and their credit notes taking
// away. Lines marked credit_blocked (s. 17(5)) count there in full and are
// reversed in 4(B)(1) ("RUL" of itc_rev), as the table stands since
// September 2022 (before then they went to 4(D)(1)); the net ITC (4(C)) is
// what is available less what is reversed. Each bill counts by the heads it
// was stored with (bill_tax_by_rate): a bill whose heads disagree with its
// supplier's state and place of supply is warned of, never recomputed.
// Table 5: the value of the nil-rated, exempt and non-GST lines of purchase
// bills, inter- or intra-state by the supplier's state against the bill's
// place of supply (is_inter_state); when the bill lacks either, by the heads
// it charges (IGST, or CGST and SGST), and on a bill without tax by the
// supplier's state against the company's. Nil-rated and exempt lines (and
// what a composition supplier bills, entered as nil) are one row, non-GST
// lines the other.
// Table 5.1: interest and late fee; none is computed, so zero.
// Table 6.1: the tax payable, (A) other than reverse charge: the tax of 3.1(a)
// and (b), paid from the net ITC of table 4 in the order of set_off(); (B)
// reverse charge: the tax of 3.1(d), paid in cash.
// Every table carries the compensation cess (csamt) beside the heads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gst_engine/tax_set_off.hpp"
#include "reports/amounts.hpp"
#include "reports/gstr1.hpp"
#include "store/records.hpp"

namespace cq {

struct UnregisteredRow {
    std::string pos;
    Paise taxable = 0, igst = 0;  // signed: credit notes subtract
};

// Purchase bills of one supplier at one rate.
struct PurchaseRow {
    std::string gstin;     // upper case; "" when the supplier has none
    std::string supplier;  // name on the first bill
    double rate = 0;
    bool reverse_charge = false;
    int bills = 0;
    TaxSplit amounts;
};

// A value split by supply within the state and between states.
struct InterIntra {
    Paise inter = 0, intra = 0;
    bool operator==(const InterIntra&) const = default;
};

struct Gstr3bReport {
    std::string from, to, gstin;
    TaxSplit osup_det, osup_zero, osup_nil_exmp, isup_rev, osup_nongst;  // only taxable used for nil and non-GST
    // 3.1.1: (i) supplies on which the operator pays the tax (the operator's
    // own return), (ii) our supplies through an operator who pays it (value only).
    TaxSplit eco_sup, eco_reg_sup;
    std::vector<UnregisteredRow> unregistered;  // by place of supply
    TaxSplit itc_isrc, itc_oth, itc_net;
    TaxSplit itc_rev_rules, itc_rev_other;         // 4(B)(1) blocked credit, 4(B)(2) other reversals
    InterIntra inward_nil_exempt, inward_non_gst;  // table 5
    TaxHeads interest, late_fee;                   // table 5.1
    SetOff payment;                                // 6.1 (A), other than reverse charge
    TaxHeads reverse_charge_cash;                  // 6.1 (B), reverse charge
    std::vector<PurchaseRow> purchases;            // by GSTIN, reverse charge, rate
    std::vector<Gstr1Warning> warnings;

    // The tax paid in cash: (A)'s cash and all of (B).
    TaxHeads cash() const;
};

// The tax of a purchase bill per rate, in the order its rates first appear,
// as the return takes it: the lines' stored figures summed per rate; when the
// bill keeps the supplier's figures (keeps_billed_tax), each head's
// difference from the computed total is carried by the rate with the largest
// computed amount of that head (the first of equals), so that the rates add
// up to the billed figures.
std::vector<RateRow> bill_tax_by_rate(const Document& bill);

// The return for documents dated from `from` to `to` (both included).
Gstr3bReport build_gstr3b(const AppData& data, std::string_view from, std::string_view to);

// The portal's JSON of the return for period `fp` (MMYYYY), as its offline
// tool writes it: every table the file carries (3.1, 3.1.1, 3.2, 4, 5 and
// 5.1), zero where nothing applies. The payment of 6.1 is not part of the
// file: the portal sets the tax off when the return is filed, and the
// report's `payment` gives the figures to enter there.
std::string gstr3b_portal_json(const Gstr3bReport& report, std::string_view fp);

}  // namespace cq
