// Money paid on a bill itself: what counts as paid, the change from the cash
// tendered, the modes named, and the month a GST return is filed for.
#include <gtest/gtest.h>

#include "gst_engine/bill_payments.hpp"
#include "gst_engine/financial_year.hpp"

namespace cq {
namespace {

Document bill(std::vector<BillPayment> payments, double tendered = 0, double received = 0) {
    Document d = record_defaults<Document>();
    d.doc_type = "sale_invoice";
    d.grand_total = 1180;
    d.payments = std::move(payments);
    d.amount_tendered = tendered;
    d.payment_received = received;
    return d;
}

TEST(BillPayments, PaidChangeAndModes) {
    const struct {
        const char* what;
        Document doc;
        std::int64_t paid, change;
        const char* modes;
    } cases[] = {
        {"on credit", bill({}), 0, 0, ""},
        {"cash with change", bill({{"cash", 1180, ""}}, 2000), 118000, 82000, "Cash"},
        {"cash without tendering", bill({{"cash", 1180, ""}}), 118000, 0, "Cash"},
        {"split, change from the cash part only", bill({{"cash", 500, ""}, {"upi", 680, "UTR1"}}, 600), 118000, 10000,
         "Cash + UPI"},
        {"a mode twice is named once", bill({{"card", 100, ""}, {"cash", 50, ""}, {"card", 30, ""}}), 18000, 0,
         "Card + Cash"},
        {"paid before modes were kept", bill({}, 0, 992), 99200, 0, ""},
        {"both kinds add up", bill({{"bank", 100.25, ""}}, 0, 0.75), 10100, 0, "Bank transfer"},
        {"tendered short gives no change", bill({{"cash", 1180, ""}}, 1000), 118000, 0, "Cash"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(paid_on_bill(c.doc), c.paid) << c.what;
        EXPECT_EQ(change_due(c.doc), c.change) << c.what;
        EXPECT_EQ(payment_modes_text(c.doc), c.modes) << c.what;
    }
}

TEST(BillPayments, WhatTheSaveRefuses) {
    Document quotation = bill({{"cash", 10, ""}});
    quotation.doc_type = "quotation";
    const struct {
        const char* what;
        Document doc;
        std::int64_t room;
        const char* problem;  // nullptr: taken
    } cases[] = {
        {"paid in full", bill({{"cash", 1180, ""}}, 1200), 118000, nullptr},
        {"part paid", bill({{"upi", 1, ""}}), 118000, nullptr},
        {"on credit", bill({}), 118000, nullptr},
        {"a paisa more than the room", bill({{"cash", 1180.01, ""}}), 118000,
         "add up to 1180.01, more than the 1180.00"},
        {"the room a receipt left", bill({{"cash", 200, ""}}), 18000, "more than the 180.00 it asks for"},
        {"old payment and new together", bill({{"cash", 200, ""}}, 0, 1000), 118000, "add up to 1200.00"},
        {"an amount of 0", bill({{"cash", 0, ""}}), 118000, "Payment 1: the amount must be more than 0"},
        {"a negative amount", bill({{"upi", 10, ""}, {"cash", -1, ""}}), 118000, "Payment 2: the amount"},
        {"half a paisa", bill({{"cash", 0.004, ""}}), 118000, "the amount must be more than 0"},
        {"a mode in capitals", bill({{"Cash", 10, ""}}), 118000, "mode must be"},
        {"an empty mode", bill({{"", 10, ""}}), 118000, "mode must be"},
        {"tendered below the cash", bill({{"cash", 1180, ""}}, 1179.99), 118000, "less than the 1180.00 paid in cash"},
        {"tendered without cash", bill({{"card", 1180, ""}}, 1180), 118000, "goes with a payment in cash"},
        {"tendered and on credit", bill({}, 100), 118000, "goes with a payment in cash"},
        {"tendered negative", bill({{"cash", 10, ""}}, -1), 118000, "must not be negative"},
        {"payments on another type", quotation, 118000, "sale invoices only"},
    };
    for (const auto& c : cases) {
        const auto problem = bill_payment_problem(c.doc, nullptr, c.room);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem) << c.what << ": " << problem.value_or("");
            continue;
        }
        ASSERT_TRUE(problem) << c.what;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.what << ": " << *problem;
    }
}

TEST(BillPayments, AStoredBillKeepsWhatItHolds) {
    // Stored before the rule, with more paid than the room: a save that
    // leaves its payments as they are is taken; one that changes them is not.
    const Document stored = bill({{"cash", 1300, ""}});
    EXPECT_FALSE(bill_payment_problem(stored, &stored, 118000));
    Document changed = stored;
    changed.payments[0].amount = 1250;
    EXPECT_TRUE(bill_payment_problem(changed, &stored, 118000));
}

TEST(ReturnMonth, ThePreviousMonthUntilTheTwentieth) {
    const struct {
        const char* today;
        const char* month;
    } cases[] = {
        {"2027-05-01", "2027-04"}, {"2027-05-11", "2027-04"},
        {"2027-05-20", "2027-04"}, {"2027-05-21", "2027-05"},
        {"2027-05-31", "2027-05"}, {"2027-01-10", "2026-12"},
        {"2027-01-21", "2027-01"}, {"2027-04-15", "2027-03"},  // the last month of the year before
        {"2027-02-30", ""},        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(return_month_of(c.today), c.month) << c.today;
}

}  // namespace
}  // namespace cq
