// What a save may do to a document of a filed month: December 2026's GSTR-1
// and GSTR-3B are marked filed for comp-1 (and November's GSTR-1 was
// unmarked again); comp-2 has filed nothing.
#include <gtest/gtest.h>

#include <functional>

#include "books/filed_months.hpp"

namespace cq {
namespace {

Document doc(std::string type, std::string date, std::string status = "Issued") {
    Document d = record_defaults<Document>();
    d.id = "doc-1";
    d.doc_type = std::move(type);
    d.invoice_number = "N-1";
    d.date = std::move(date);
    d.status = std::move(status);
    DocumentItem line = record_defaults<DocumentItem>();
    line.qty = 1;
    line.price = 100;
    line.tax_rate = 18;
    d.items = {line};
    return d;
}

AppData books() {
    AppData d = new_store();
    auto mark = [&](std::string ret, std::string period, std::string unmarked = "") {
        FiledReturn f;
        f.company_id = "comp-1";
        f.return_type = std::move(ret);
        f.period = std::move(period);
        f.unmarked_at = std::move(unmarked);
        d.filed_returns.push_back(f);
    };
    mark("GSTR-1", "2026-12");
    mark("GSTR-3B", "2026-12");
    mark("GSTR-1", "2026-11", "2027-01-02T10:00:00Z");
    return d;
}

TEST(FiledMonths, WhatASaveMayDo) {
    const AppData data = books();
    using Change = std::function<void(Document&)>;
    struct Case {
        const char* name;
        std::optional<Document> stored;
        Change change;
        const char* refusal;  // "" when the save may go ahead
        bool amend;
        const char* company = "comp-1";
    };
    const Change none = [](Document&) {};
    const Case cases[] = {
        {"a new invoice dated in the filed month", std::nullopt, none,
         "December 2026's GSTR-1 is marked filed: a Sale Invoice cannot be issued with a date in it", false},
        {"a new draft dated in it", std::nullopt, [](Document& d) { d.status = "Draft"; }, "", false},
        {"a new invoice of the next month", std::nullopt, [](Document& d) { d.date = "2027-01-02"; }, "", false},
        {"a new invoice of a month unmarked again", std::nullopt, [](Document& d) { d.date = "2026-11-20"; }, "",
         false},
        {"another company's invoice", std::nullopt, none, "", false, "comp-2"},
        {"its remarks changed", doc("sale_invoice", "2026-12-05"), [](Document& d) { d.notes = "gate 2"; }, "", false},
        {"its quantity changed", doc("sale_invoice", "2026-12-05"), [](Document& d) { d.items[0].qty = 2; }, "", true},
        {"its buyer's GSTIN changed", doc("credit_note", "2026-12-05"),
         [](Document& d) { d.customer_gstin = "27AAACB5678B1ZX"; }, "", true},
        {"re-dated within the month", doc("sale_invoice", "2026-12-05"), [](Document& d) { d.date = "2026-12-06"; }, "",
         true},
        {"re-dated out of it", doc("sale_invoice", "2026-12-05"), [](Document& d) { d.date = "2027-01-06"; },
         "N-1 cannot be re-dated out of it", false},
        {"re-dated into it", doc("sale_invoice", "2027-01-05"), [](Document& d) { d.date = "2026-12-31"; },
         "a Sale Invoice cannot be re-dated into it", false},
        {"cancelled", doc("sale_invoice", "2026-12-05"), [](Document& d) { d.status = "Cancelled"; },
         "N-1 cannot be cancelled; issue a credit note against it instead", false},
        {"a draft of the month issued", doc("sale_invoice", "2026-12-05", "Draft"),
         [](Document& d) { d.status = "Issued"; }, "a Sale Invoice cannot be issued with a date in it", false},
        {"a purchase's quantity", doc("purchase_invoice", "2026-12-05"), [](Document& d) { d.items[0].qty = 2; },
         "December 2026's GSTR-3B is marked filed: N-1 cannot change; enter the supplier's credit or debit note",
         false},
        {"a purchase cancelled", doc("purchase_invoice", "2026-12-05"), [](Document& d) { d.status = "Cancelled"; },
         "N-1 cannot be cancelled; issue a supplier's credit note against it instead", false},
        {"a purchase made a draft", doc("purchase_invoice", "2026-12-05"), [](Document& d) { d.status = "Draft"; },
         "N-1 cannot become a draft", false},
        {"a purchase's remarks", doc("purchase_invoice", "2026-12-05"), [](Document& d) { d.notes = "paid"; }, "",
         false},
        {"a quotation of the month", doc("quotation", "2026-12-05"), [](Document& d) { d.items[0].qty = 9; }, "",
         false},
        {"an invoice made a quotation", doc("sale_invoice", "2026-12-05"),
         [](Document& d) { d.doc_type = "quotation"; }, "N-1 cannot become a Quotation", false},
    };
    for (const Case& c : cases) {
        Document saved = c.stored ? *c.stored : doc("sale_invoice", "2026-12-05");
        c.change(saved);
        const FiledMonthRule rule = filed_month_rule(c.stored ? &*c.stored : nullptr, saved, data, c.company);
        if (*c.refusal == '\0') {
            EXPECT_FALSE(rule.refusal.has_value()) << c.name << ": " << rule.refusal.value_or("");
        } else {
            ASSERT_TRUE(rule.refusal.has_value()) << c.name;
            EXPECT_NE(rule.refusal->find(c.refusal), std::string::npos) << c.name << ": " << *rule.refusal;
        }
        EXPECT_EQ(rule.amend, c.amend) << c.name;
    }
}

TEST(FiledMonths, MonthsAndTheirNames) {
    EXPECT_EQ(month_of("2026-12-31"), "2026-12");
    EXPECT_EQ(month_of("2026-02-30"), "");
    EXPECT_EQ(month_name("2027-01"), "January 2027");
    const AppData data = books();
    EXPECT_TRUE(in_filed_month(data, "comp-1", "debit_note", "2026-12-01"));
    EXPECT_TRUE(in_filed_month(data, "comp-1", "self_invoice", "2026-12-01"));
    EXPECT_FALSE(in_filed_month(data, "comp-1", "delivery_challan", "2026-12-01"));
    EXPECT_FALSE(in_filed_month(data, "comp-1", "sale_invoice", "2026-11-30"));
    EXPECT_FALSE(in_filed_month(data, "comp-2", "sale_invoice", "2026-12-01"));
}

}  // namespace
}  // namespace cq
