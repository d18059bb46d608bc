#include "gst_engine/bill_payments.hpp"

#include <algorithm>
#include <cmath>

#include "store/money_bounds.hpp"

namespace cq {
namespace {

std::string money(std::int64_t paise) {
    const std::int64_t abs = paise < 0 ? -paise : paise;
    std::string cents = std::to_string(abs % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return std::string(paise < 0 ? "-" : "") + std::to_string(abs / 100) + "." + cents;
}

std::int64_t cash_paid(const Document& bill) {
    std::int64_t cash = 0;
    for (const BillPayment& p : bill.payments)
        if (p.mode == "cash") cash = add_paise(cash, to_paise(p.amount));
    return cash;
}

}  // namespace

std::optional<std::string_view> payment_mode_name(std::string_view mode) {
    for (const PaymentModeName& m : kPaymentModes)
        if (m.mode == mode) return m.name;
    return std::nullopt;
}

bool takes_bill_payments(std::string_view doc_type) { return doc_type == "sale_invoice"; }

std::int64_t paid_on_bill(const Document& bill) {
    std::int64_t paid = to_paise(bill.payment_received);
    for (const BillPayment& p : bill.payments) paid = add_paise(paid, to_paise(p.amount));
    return paid;
}

std::int64_t change_due(const Document& bill) {
    return std::max<std::int64_t>(0, sub_paise(to_paise(bill.amount_tendered), cash_paid(bill)));
}

std::string payment_modes_text(const Document& bill) {
    std::string out;
    for (const BillPayment& p : bill.payments) {
        const std::string_view name = payment_mode_name(p.mode).value_or(p.mode);
        if (out.find(name) != std::string::npos) continue;
        if (!out.empty()) out += " + ";
        out += name;
    }
    return out;
}

std::optional<std::string> bill_payment_problem(const Document& bill, const Document* stored, std::int64_t room) {
    const bool unchanged = stored != nullptr && stored->payments == bill.payments &&
                           stored->amount_tendered == bill.amount_tendered &&
                           stored->payment_received == bill.payment_received && stored->grand_total == bill.grand_total;
    if (unchanged) return std::nullopt;
    if (!bill.payments.empty() && !takes_bill_payments(bill.doc_type))
        return "Payments are recorded on sale invoices only: record this one as a receipt or payment";
    std::int64_t paid = to_paise(bill.payment_received);
    for (std::size_t i = 0; i < bill.payments.size(); ++i) {
        const BillPayment& p = bill.payments[i];
        const std::string which = "Payment " + std::to_string(i + 1);
        if (!payment_mode_name(p.mode))
            return which + ": mode must be \"cash\", \"upi\", \"card\", \"bank\" or \"cheque\", not \"" + p.mode + "\"";
        if (!std::isfinite(p.amount) || to_paise(p.amount) <= 0) return which + ": the amount must be more than 0";
        paid = add_paise(paid, to_paise(p.amount));
    }
    if (!bill.payments.empty() && paid > room)
        return "The payments on this bill add up to " + money(paid) + ", more than the " +
               money(std::max<std::int64_t>(room, 0)) + " it asks for: the change is given from the amount tendered";
    if (!std::isfinite(bill.amount_tendered) || bill.amount_tendered < 0)
        return std::string("amount_tendered must not be negative");
    const std::int64_t tendered = to_paise(bill.amount_tendered);
    if (tendered > 0) {
        const std::int64_t cash = cash_paid(bill);
        if (cash == 0) return std::string("An amount tendered goes with a payment in cash");
        if (tendered < cash)
            return "The amount tendered, " + money(tendered) + ", is less than the " + money(cash) + " paid in cash";
    }
    return std::nullopt;
}

}  // namespace cq
