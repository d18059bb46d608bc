#include "books/eway_bill_save.hpp"

#include "books/revisions.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/eway_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/document_write.hpp"
#include "store/json_write.hpp"

namespace cq {
namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

// Changes the stored document `id` with `change` under the write lock, then saves.
template <class Change>
Document change_document(Store& store, std::string_view id, Change change) {
    const std::string now = rfc3339_utc_now();
    Document saved = store.write_tracked([&](DocumentWrite& write) {
        const Document* stored = write.find(id);
        if (stored == nullptr) throw Failure(FailureKind::not_found, "Document not found");
        Document doc = *stored;
        change(doc);
        doc.revision = next_revision(&stored->revision);  // a copy opened before is now stale
        doc.updated_at = now;
        doc.synced = false;
        write.put(doc);
        return doc;
    });
    (void)store.save();  // a failure is kept in the save status
    return saved;
}

}  // namespace

Document record_eway_bill(Store& store, std::string_view id, std::string_view answer_text, std::string_view now_local) {
    const std::optional<EwayAnswer> answer = read_eway_answer(answer_text);
    if (!answer) refuse("The text holds no e-way bill number (12 digits)");
    return change_document(store, id, [&](Document& doc) {
        if (!eway_kind_of(doc)) refuse("A " + doc_type_name(doc.doc_type) + " moves no goods: it has no e-way bill");
        EwayBill& bill = doc.eway_bill;
        bill.number = answer->number;
        bill.date = answer->date.empty() ? std::string(now_local) : answer->date;
        bill.valid_until = answer->valid_until;
        if (bill.valid_until.empty())
            bill.valid_until =
                eway_valid_until(bill.date, doc.distance_km, eway_vehicle_type(doc.delivery_mode) == "O").value_or("");
    });
}

Document record_vehicle_update(Store& store, std::string_view id, VehicleUpdate update) {
    update.vehicle_no = trimmed_upper(update.vehicle_no);
    if (!is_vehicle_number(update.vehicle_no))
        refuse("Vehicle number " + update.vehicle_no + " is not in a form the portal takes (e.g. KA12AB1234)");
    if (update.from_place.empty()) refuse("Name the place where the vehicle changed");
    if (!is_gstin_state_code(update.from_state_code)) refuse("Name the state where the vehicle changed");
    if (!update.reason_code.empty() &&
        (update.reason_code.size() != 1 || update.reason_code < "1" || update.reason_code > "4"))
        refuse("The reason code must be 1 (breakdown), 2 (transhipment), 3 (others) or 4 (first time)");
    update.recorded_at = rfc3339_utc_now();
    return change_document(store, id, [&](Document& doc) {
        if (doc.eway_bill.number.empty()) refuse("Record the e-way bill first: a vehicle change needs its number");
        doc.vehicle_no = update.vehicle_no;
        doc.eway_bill.vehicle_updates.push_back(update);
    });
}

bool eway_bill_due(const Document& doc, const AppData& data) {
    if (!doc.eway_bill.number.empty()) return false;
    return eway_bill_need(doc, company_profile(data, company_of(doc, data))).needed;
}

bool einvoice_due(const Document& doc, const AppData& data) {
    if (!doc.einvoice.irn.empty() && doc.einvoice.status == kIrnActive) return false;
    return company_profile(data, company_of(doc, data)).einvoice_applies && einvoice_reportable(doc);
}

std::string eway_register_members(const Document& doc, const AppData& data) {
    std::string out = "\"eway_bill_number\":";
    write_json_string(out, doc.eway_bill.number);
    out += ",\"eway_bill_valid_until\":";
    write_json_string(out, doc.eway_bill.valid_until);
    out += ",\"eway_bill_due\":";
    out += eway_bill_due(doc, data) ? "true" : "false";
    out += ",\"einvoice_status\":";
    write_json_string(out, doc.einvoice.status);
    out += ",\"einvoice_due\":";
    out += einvoice_due(doc, data) ? "true" : "false";
    return out;
}

}  // namespace cq
