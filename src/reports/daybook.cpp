#include "reports/daybook.hpp"

#include <algorithm>

#include "gst_engine/bill_payments.hpp"
#include "reports/scope.hpp"

namespace cq {
namespace {

// Where a voucher type counts: its card and its footer column. Types not
// listed add to nothing (quotations, challans, proformas, job work).
struct VoucherRule {
    std::string_view doc_type;
    DayBookCard DayBook::*card;  // nullptr: no card
    bool debit;                  // footer column and row column
};

constexpr VoucherRule kRules[] = {
    {"sale_invoice", &DayBook::sales, false},
    {"sale_order", &DayBook::sales, false},
    {"purchase_invoice", &DayBook::purchases, true},
    {"purchase_order", &DayBook::purchases, true},
    {"inward_payment", &DayBook::receipts, true},
    {"outward_payment", &DayBook::payments, false},
    {"credit_note", nullptr, true},
    {"debit_note", nullptr, false},
    {"supplier_credit_note", nullptr, false},
    {"supplier_debit_note", nullptr, true},
};

const VoucherRule* rule_of(std::string_view type) {
    auto it =
        std::find_if(std::begin(kRules), std::end(kRules), [&](const VoucherRule& r) { return r.doc_type == type; });
    return it == std::end(kRules) ? nullptr : it;
}

}  // namespace

DayBook build_daybook(const AppData& data, std::string_view date, std::string_view type) {
    DayBook book;
    book.date = date;
    book.type = type;
    for (const Document& doc : data.documents) {
        if (doc.date != date || (!type.empty() && doc.doc_type != type) || !of_active_company(doc, data)) continue;
        const VoucherRule* rule = rule_of(doc.doc_type);
        DayBookRow row{doc.id,
                       doc.invoice_number,
                       doc.doc_type,
                       doc.customer_name.empty() ? "Cash / Counter Sale" : doc.customer_name,
                       doc.status,
                       to_paise(doc.grand_total),
                       rule != nullptr && rule->debit,
                       !is_draft(doc) && !is_cancelled(doc)};
        if (row.counted && rule != nullptr) {
            if (rule->card != nullptr) {
                (book.*(rule->card)).total = add_paise((book.*(rule->card)).total, row.amount);
                (book.*(rule->card)).count += 1;
            }
            Paise& column = rule->debit ? book.debit : book.credit;
            column = add_paise(column, row.amount);
        }
        const bool counted = row.counted;
        DayBookRow paid{row.doc_id, row.number, row.doc_type, row.party, row.status};
        book.rows.push_back(std::move(row));
        const Paise on_bill = paid_on_bill(doc);
        if (!counted || on_bill == 0 || rule == nullptr ||
            (doc.doc_type != "sale_invoice" && doc.doc_type != "purchase_invoice"))
            continue;
        // Money in is a debit (as a receipt), money out a credit (as a payment).
        const bool in = doc.doc_type == "sale_invoice";
        paid.amount = on_bill;
        paid.debit_column = in;
        paid.counted = true;
        paid.paid_on_bill = true;
        paid.modes = payment_modes_text(doc);
        DayBookCard& card = in ? book.receipts : book.payments;
        card.total = add_paise(card.total, on_bill);
        card.count += 1;
        Paise& column = in ? book.debit : book.credit;
        column = add_paise(column, on_bill);
        book.rows.push_back(std::move(paid));
    }
    return book;
}

}  // namespace cq
