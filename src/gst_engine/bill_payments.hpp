// Money paid on a bill itself: at the counter, in one or more modes (cash,
// UPI, card, bank transfer, cheque), with the cash handed over and the change
// given back. What a bill has received is what is paid on it plus what
// receipts settle of it (balances.hpp); these are the rules of the first part.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/records.hpp"

namespace cq {

// The modes a payment on a bill may have, as stored, with the name shown.
struct PaymentModeName {
    std::string_view mode, name;
};
inline constexpr std::array<PaymentModeName, 5> kPaymentModes{{
    {"cash", "Cash"},
    {"upi", "UPI"},
    {"card", "Card"},
    {"bank", "Bank transfer"},
    {"cheque", "Cheque"},
}};

// The name shown for a mode ("UPI"), or nullopt for a mode not in the list.
std::optional<std::string_view> payment_mode_name(std::string_view mode);

// Whether documents of this type record payments of their own (sale invoices).
bool takes_bill_payments(std::string_view doc_type);

// What is paid on the bill itself, in paise: `payment_received` (how stores
// written before payment modes kept it, and how a purchase bill keeps it)
// plus every entry of `payments`.
std::int64_t paid_on_bill(const Document& bill);

// The change given back from the cash handed over, in paise: what was
// tendered less the cash paid, never below 0.
std::int64_t change_due(const Document& bill);

// "Cash", "Cash + UPI": the modes paid in, in the order paid; "" for none.
std::string payment_modes_text(const Document& bill);

// Why the payments on `bill` cannot stand, or nullopt. `room` is what the
// bill asks for besides its own payments (its grand total, raised by debit
// notes, lowered by credit notes and by what receipts settle of it), in
// paise. Refused: payments on a type that takes none, an unknown mode, an
// amount that is not more than 0, payments adding up to more than `room`,
// and an amount tendered that is negative, given without cash, or less than
// the cash paid. Payments the stored version (`stored`) already holds as
// they are never are, so documents of older stores stay editable.
std::optional<std::string> bill_payment_problem(const Document& bill, const Document* stored, std::int64_t room);

}  // namespace cq
