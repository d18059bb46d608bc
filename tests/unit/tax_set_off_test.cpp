// Paying the month's tax from the credit ledger in the order of s. 49 and
// rule 88A: each case gives the whole payment, head by head, and the credit
// carried forward.
#include <gtest/gtest.h>

#include "gst_engine/tax_set_off.hpp"

namespace cq {
namespace {

struct Case {
    const char* name;
    TaxHeads liability, credit;
    // payable, paid with IGST, CGST, SGST, cess credit, cash
    HeadPayment igst, cgst, sgst, cess;
    TaxHeads left;
};

const Case kCases[] = {
    {"nothing to pay and no credit", {}, {}, {}, {}, {}, {}, {}},
    {"no credit: all in cash",
     {100, 50, 50, 7},
     {},
     {100, 0, 0, 0, 0, 100},
     {50, 0, 0, 0, 0, 50},
     {50, 0, 0, 0, 0, 50},
     {7, 0, 0, 0, 0, 7},
     {}},
    {"credit beyond the liability: IGST credit is used up first, CGST and SGST credit carried",
     {100, 50, 50, 0},
     {200, 100, 100, 0},
     {100, 100, 0, 0, 0, 0},
     {50, 50, 0, 0, 0, 0},
     {50, 50, 0, 0, 0, 0},
     {},
     {0, 100, 100, 0}},
    {"IGST credit spills into CGST, then SGST",
     {100, 100, 100, 0},
     {250, 0, 0, 0},
     {100, 100, 0, 0, 0, 0},
     {100, 100, 0, 0, 0, 0},
     {100, 50, 0, 0, 0, 50},
     {},
     {}},
    {"IGST credit goes where the head's own credit falls short",
     {0, 100, 100, 0},
     {100, 100, 0, 0},
     {},
     {100, 0, 100, 0, 0, 0},
     {100, 100, 0, 0, 0, 0},
     {},
     {}},
    {"CGST credit never pays SGST", {0, 0, 100, 0}, {0, 500, 0, 0}, {}, {}, {100, 0, 0, 0, 0, 100}, {}, {0, 500, 0, 0}},
    {"SGST credit never pays CGST", {0, 100, 0, 0}, {0, 0, 500, 0}, {}, {100, 0, 0, 0, 0, 100}, {}, {}, {0, 0, 500, 0}},
    {"CGST and SGST credit pay IGST once IGST credit is used up, after their own head",
     {100, 20, 10, 0},
     {30, 50, 50, 0},
     {100, 30, 30, 40, 0, 0},
     {20, 0, 20, 0, 0, 0},
     {10, 0, 0, 10, 0, 0},
     {},
     {}},
    {"cess is paid only from cess credit",
     {0, 0, 0, 100},
     {1000, 1000, 1000, 0},
     {},
     {},
     {},
     {100, 0, 0, 0, 0, 100},
     {1000, 1000, 1000, 0}},
    {"cess credit pays no other head",
     {100, 0, 0, 50},
     {0, 0, 0, 80},
     {100, 0, 0, 0, 0, 100},
     {},
     {},
     {50, 0, 0, 0, 50, 0},
     {0, 0, 0, 30}},
    {"a negative head (notes beyond supplies) owes nothing and takes no credit",
     {-300, 100, 100, 0},
     {300, 0, 0, 0},
     {0, 0, 0, 0, 0, 0},
     {100, 100, 0, 0, 0, 0},
     {100, 100, 0, 0, 0, 0},
     {},
     {100, 0, 0, 0}},
    {"a negative credit gives none", {100, 0, 0, 0}, {-50, 0, 0, 0}, {100, 0, 0, 0, 0, 100}, {}, {}, {}, {}},
    {"paise stay paise",
     {1'843'507, 92'186, 92'186, 0},
     {1'800'000, 100'001, 50'000, 0},
     {1'843'507, 1'800'000, 7'815, 0, 0, 35'692},
     {92'186, 0, 92'186, 0, 0, 0},
     {92'186, 0, 0, 50'000, 0, 42'186},
     {},
     {}},
};

TEST(TaxSetOff, OrderOfTheLaw) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const SetOff s = set_off(c.liability, c.credit);
        EXPECT_EQ(s.igst, c.igst);
        EXPECT_EQ(s.cgst, c.cgst);
        EXPECT_EQ(s.sgst, c.sgst);
        EXPECT_EQ(s.cess, c.cess);
        EXPECT_EQ(s.credit_left, c.left);
        // Every head is paid in full, by credit and cash together.
        for (const HeadPayment* h : {&s.igst, &s.cgst, &s.sgst, &s.cess})
            EXPECT_EQ(h->igst_credit + h->cgst_credit + h->sgst_credit + h->cess_credit + h->cash, h->payable);
    }
}

}  // namespace
}  // namespace cq
