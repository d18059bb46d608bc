#include "books/held_bills.hpp"

#include <algorithm>
#include <string>

#include "books/document_save.hpp"
#include "gst_engine/doc_types.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/record_ids.hpp"

namespace cq {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

bool names_something(const Document& document) {
    return std::any_of(document.items.begin(), document.items.end(), [](const DocumentItem& line) {
        return line.description.find_first_not_of(" \t") != std::string::npos;
    });
}

}  // namespace

HeldBill hold_bill(Store& store, std::string_view id, Document document) {
    if (find_doc_type(document.doc_type) == nullptr)
        refuse("doc_type " + document.doc_type + " is not a document type");
    if (document.doc_type == "inward_payment" || document.doc_type == "outward_payment")
        refuse("A receipt or payment has no lines to hold: save it, or leave it");
    if (!names_something(document)) refuse("There is nothing on this bill to hold: add a line first");
    // Held bills take no number and are no stored document.
    document.id.clear();
    document.invoice_number.clear();
    document.status = "Draft";
    document.stock_moves.clear();
    document.settlements.clear();
    // Its totals as the counter saw them, for the list of held bills; a
    // form the calculation refuses is held as it stands, to be put right
    // when it is brought back.
    try {
        document = compute_document(store, document);
    } catch (const Failure&) {}
    HeldBill held{std::string(id), "", rfc3339_utc_now(), std::move(document)};
    store.write_tracked([&](DocumentWrite& write) {
        const std::string company(active_company(write.data()));
        held.company_id = company;
        held.document.company_id = company;
        const auto& list = write.data().held_bills;
        const auto mine = [&](const HeldBill& h) { return h.company_id == company; };
        if (held.id.empty()) {
            if (static_cast<std::size_t>(std::count_if(list.begin(), list.end(), mine)) >= kMaxHeldBills)
                refuse("At most " + std::to_string(kMaxHeldBills) +
                       " bills can be on hold: bring one back or discard one first");
            held.id = new_id(kHeldBillIdPrefix);
            write.part(&AppData::held_bills).push_back(held);
            return;
        }
        auto& bills = write.part(&AppData::held_bills);
        auto stored =
            std::find_if(bills.begin(), bills.end(), [&](const HeldBill& h) { return mine(h) && h.id == held.id; });
        if (stored != bills.end()) {
            *stored = held;
            return;
        }
        // Discarded meanwhile (another window): held anew, nothing lost.
        held.id = new_id(kHeldBillIdPrefix);
        bills.push_back(held);
    });
    (void)store.save();
    return held;
}

std::vector<HeldBill> held_bills(const AppData& data) {
    const std::string_view company = active_company(data);
    std::vector<HeldBill> mine;
    for (const HeldBill& held : data.held_bills)
        if (held.company_id == company) mine.push_back(held);
    return mine;
}

void drop_held_bill(Store& store, std::string_view id) {
    const bool removed = store.write_tracked([&](DocumentWrite& write) {
        const auto& list = write.data().held_bills;
        if (std::none_of(list.begin(), list.end(), [&](const HeldBill& h) { return h.id == id; })) return false;
        std::erase_if(write.part(&AppData::held_bills), [&](const HeldBill& h) { return h.id == id; });
        return true;
    });
    if (removed) (void)store.save();
}

}  // namespace cq
