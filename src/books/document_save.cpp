#include "books/document_save.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "books/balances.hpp"
#include "gst_engine/bill_payments.hpp"
#include "books/document_rules.hpp"
#include "books/revisions.hpp"
#include "books/filed_months.hpp"
#include "books/reverse_charge_papers.hpp"
#include "books/stock_book.hpp"
#include "gst_engine/address.hpp"
#include "gst_engine/amount_limits.hpp"
#include "gst_engine/doc_types.hpp"
#include "gst_engine/einvoice_rules.hpp"
#include "gst_engine/document_checks.hpp"
#include "gst_engine/numbering.hpp"
#include "gst_engine/stock_effect.hpp"
#include "gst_engine/tax.hpp"
#include "store/clock.hpp"
#include "store/company_scope.hpp"
#include "store/document_index.hpp"
#include "store/record_edits.hpp"
#include "store/record_ids.hpp"
#include "store/reserved_ids.hpp"

namespace cq {
namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

// Sets the document's company (the stored version's, or the active company
// for a document not stored yet) and answers that company's record.
Profile claim_company(const Store& store, Document& doc) {
    return store.read_indexed<BooksIndex>([&](const AppData& d, const BooksIndex& books) {
        const Document* stored = doc.id.empty() ? nullptr : stored_document(d, books, doc.id);
        doc.company_id = std::string(stored ? company_of(*stored, d) : active_company(d));
        return company_profile(d, doc.company_id);
    });
}

// Refuses line values no document can hold, tax fields no computation can
// take, delivery and dispatch addresses no address can have, and amounts beyond any bill, then runs the tax computation and refuses
// a document whose amounts grew beyond it, or whose billed figures are more
// than rounding away from the computed ones.
void compute_or_refuse(Document& doc, const Profile& company) {
    if (auto problem = line_problem(doc)) refuse(*problem);
    if (auto problem = tax_field_problem(doc)) refuse(*problem);
    if (auto problem = document_address_problem(doc)) refuse(*problem);
    if (auto problem = input_amount_problem(doc)) refuse(*problem);
    calculate(doc, company);
    if (auto problem = computed_amount_problem(doc)) refuse(*problem);
    if (!all_finite(doc)) refuse("amount out of range: a quantity or price is too large to compute");
    if (auto problem = billed_tax_problem(doc)) refuse(*problem);
}

// A number the document brings itself (not the one it was stored with) must
// be free in its series and, for the types that go into GST returns, of the
// returns' form.
void check_number(const Document& doc, const Document* stored, const AppData& data, const DocumentIndex* index) {
    if (doc.invoice_number.empty() || (stored && stored->invoice_number == doc.invoice_number)) return;
    const DocType* type = find_doc_type(doc.doc_type);
    if (type && type->gst_number && !valid_gst_number(doc.invoice_number))
        refuse("Number " + doc.invoice_number + " is not valid: use at most " + std::to_string(kGstNumberMax) +
               " characters of A-Z, a-z, 0-9, / and -");
    if (type && type->supplier_number) return;
    if (number_holder(doc, data, index) != nullptr)
        throw Failure(FailureKind::conflict,
                      "Number " + doc.invoice_number + " is already used by another " + doc_type_name(doc.doc_type));
}

// Refuses, before anything changes, a movement that would take a stock out of range.
void check_stock_change(const std::vector<ProductQty>& change, std::string_view company, const AppData& data) {
    if (auto problem = stock_change_problem(change, company, data)) refuse(*problem);
}

// An identifier the save brings that the store does not hold yet and that
// breaks the id rule: the document's own (when it is not stored) or a line's
// (when the stored version has no line with it).
std::optional<std::string> new_ids_problem(const Document& doc, const Document* stored) {
    if (stored == nullptr)
        if (auto problem = new_record_id_problem(kDocumentIdPrefix, doc.id)) return problem;
    for (std::size_t i = 0; i < doc.items.size(); ++i) {
        const std::string& id = doc.items[i].id;
        const auto problem = new_line_id_problem(id);
        if (!problem) continue;
        const bool kept = stored != nullptr && std::any_of(stored->items.begin(), stored->items.end(),
                                                           [&](const DocumentItem& line) { return line.id == id; });
        if (!kept) return "Line " + std::to_string(i + 1) + ": " + *problem;
    }
    return std::nullopt;
}

bool is_reverse_charge_paper(std::string_view type) { return type == "self_invoice" || type == "rcm_payment_voucher"; }

// What the server keeps on a document, whatever the page sends: the papers
// made for it and its amendments.
void keep_server_fields(Document& doc, const Document* stored) {
    doc.self_invoice_id = stored ? stored->self_invoice_id : std::string();
    doc.payment_voucher_id = stored ? stored->payment_voucher_id : std::string();
    doc.source_document_id = stored ? stored->source_document_id : std::string();
    doc.amendments = stored ? stored->amendments : std::vector<Amendment>{};
}

// The self-invoice and payment voucher a reverse-charge purchase from an
// unregistered supplier needs, made or brought in line with it (or
// cancelled once it no longer needs them), numbered in their own series.
// The purchase gets their ids. Put after the purchase.
std::vector<Document> reverse_charge_papers(DocumentWrite& write, Document& doc, std::string_view today) {
    std::vector<Document> papers;
    const bool needed = needs_reverse_charge_papers(doc);
    const Profile company = company_profile(write.data(), company_of(doc, write.data()));
    const std::pair<std::string_view, std::string Document::*> kinds[] = {
        {"self_invoice", &Document::self_invoice_id}, {"rcm_payment_voucher", &Document::payment_voucher_id}};
    for (const auto& [type, link] : kinds) {
        const Document* existing = (doc.*link).empty() ? nullptr : write.find(doc.*link);
        if (existing == nullptr) (doc.*link).clear();
        if (!needed && (existing == nullptr || existing->status == kCancelled)) continue;
        Document paper = needed ? reverse_charge_paper(type, doc, existing, company) : *existing;
        if (!needed) paper.status = std::string(kCancelled);
        if (existing != nullptr && records_equal(paper, *existing)) continue;
        const bool paper_is_new = paper.id.empty();
        if (paper_is_new) paper.id = new_id(kDocumentIdPrefix);
        paper.company_id = doc.company_id;
        paper.updated_at = doc.updated_at;
        paper.synced = false;
        fill_owner(paper, write.data());
        const Series series = series_of(paper, write.data(), today);
        switch (assign_number(paper, series, write.data(), write.part(&AppData::number_series), paper_is_new)) {
            case NumberOutcome::exhausted:
                refuse("document numbering is exhausted: the series' counter is at its maximum");
            case NumberOutcome::too_long: refuse(too_long_message(series, write.data()));
            default: break;
        }
        doc.*link = paper.id;
        papers.push_back(std::move(paper));
    }
    return papers;
}

// What the bill asks for besides its own payments, in paise: its grand total
// with the notes naming it and what receipts settle of it as stored.
std::int64_t room_for_payments(const Document& doc, const Document* stored, const AppData& data,
                               const BooksIndex* books) {
    std::int64_t room = to_paise(doc.grand_total);
    if (stored == nullptr) return room;
    std::optional<BillFigures> figures;
    if (books != nullptr) {
        if (const BillFigures* f = books->figures(doc.id)) figures = *f;
    } else if (counts_in_books(*stored)) {
        figures = bill_figures(*stored, data);
    }
    if (!figures) return room;
    const std::int64_t settled_by_others = figures->paid - paid_on_bill(*stored);
    return room + figures->debited - figures->credited - settled_by_others;
}

// The save's changes under the write lock: owner, number, stock, insertion.
// Every refusal comes before the first change.
void store_document(DocumentWrite& write, Document& doc, bool is_new, std::string_view today) {
    const AppData& data = write.data();
    const Document* stored = is_new ? nullptr : write.find(doc.id);
    // A copy older than the stored one is refused before anything else is said of it.
    settle_document_revision(doc, stored);
    if (is_reverse_charge_paper(doc.doc_type) || (stored && is_reverse_charge_paper(stored->doc_type)))
        refuse(doc_type_name(doc.doc_type) +
               "s are made from their reverse-charge purchase bill: enter or change the bill instead");
    if (auto problem = new_ids_problem(doc, stored)) refuse(*problem);
    if (auto problem = document_input_problem(doc, stored)) refuse(*problem);
    if (stored && reverts_to_draft(*stored, doc)) throw Failure(FailureKind::conflict, std::string(kCancelInstead));
    if (stored)
        if (auto problem = irn_edit_problem(*stored, doc)) throw Failure(FailureKind::conflict, *problem);
    keep_server_fields(doc, stored);
    const FiledMonthRule filed = filed_month_rule(stored, doc, data, company_of(doc, data));
    if (filed.refusal) refuse(*filed.refusal);
    check_number(doc, stored, data, write.index<DocumentIndex>());
    // What the document moved stays with it: a change reverses exactly that.
    std::vector<ProductQty> moves = moves_after_save(stored, doc, data.products);
    const std::vector<ProductQty> change =
        moves_change(stored ? stored->stock_moves : std::vector<ProductQty>{}, moves);
    const std::string company(company_of(doc, data));
    check_stock_change(change, company, data);
    const StockEvent event = save_event(stored, doc);
    const BooksIndex* books = write.index<BooksIndex>();
    if (auto problem = books ? settlement_problem(doc, data, *books) : settlement_problem(doc, data)) refuse(*problem);
    if (auto problem = bill_payment_problem(doc, stored, room_for_payments(doc, stored, data, books))) refuse(*problem);

    fill_owner(doc, data);
    // Whether the cloud holds it is the sync's to know, never the page's.
    doc.cloud_inserted = stored != nullptr && stored->cloud_inserted;
    // What the portals answered is kept with the document and changed only
    // by their own operations (books/eway_bill_save.hpp), never by an edit.
    doc.eway_bill = stored ? stored->eway_bill : record_defaults<EwayBill>();
    doc.einvoice = stored ? stored->einvoice : record_defaults<Einvoice>();
    const Series series = series_of(doc, data, today);
    const DocumentIndex* index = write.index<DocumentIndex>();
    switch (assign_number(doc, series, data, write.part(&AppData::number_series), is_new, index)) {
        case NumberOutcome::exhausted: refuse("document numbering is exhausted: the series' counter is at its maximum");
        case NumberOutcome::too_long: refuse(too_long_message(series, data));
        default: break;
    }
    doc.stock_moves = std::move(moves);
    if (filed.amend) record_amendment(doc, *stored, today, doc.updated_at);
    std::vector<Document> papers = reverse_charge_papers(write, doc, today);
    const std::string active(active_company(data));
    write.add_to_ledger(move_products(change, company, ledger_reason(doc, event), local_minute_now(),
                                      write.part(&AppData::products), active));
    write.put(doc);
    for (const Document& paper : papers) write.put(paper);
}

}  // namespace

const Document* stored_document(const AppData& data, const BooksIndex& books, std::string_view id) {
    const std::optional<std::size_t> at = books.position_of(id);
    if (!at || *at >= data.documents.size() || data.documents[*at].id != id) return nullptr;
    return &data.documents[*at];
}

Document save_document(Store& store, Document doc, std::string_view today) {
    if (is_reserved(kReservedDocumentIds, doc.id))
        refuse("id " + doc.id + " is reserved for sample data: save the document without an id");
    const std::string now = rfc3339_utc_now();
    const bool is_new = doc.id.empty();
    if (is_new) {
        doc.id = new_id(kDocumentIdPrefix);
        doc.created_at = now;
    }
    doc.updated_at = now;
    doc.synced = false;
    // Computed with no lock held, for the company read under the read lock.
    compute_or_refuse(doc, claim_company(store, doc));

    store.write_tracked([&](DocumentWrite& write) { store_document(write, doc, is_new, today); });
    (void)store.save();  // a failure is kept in the save status
    return doc;
}

// Deleting reverses what the document moved, as cancelling does.
void delete_document(Store& store, std::string_view id) {
    // An id that names nothing is a success that changes nothing: nothing is saved.
    const bool deleted = store.write_tracked([&](DocumentWrite& write) {
        const AppData& d = write.data();
        const Document* doc = write.find(id);
        if (doc == nullptr) return false;
        if (is_issued_tax_document(*doc)) throw Failure(FailureKind::conflict, std::string(kCancelInstead));
        if (doc->status != kDraft && in_filed_month(d, company_of(*doc, d), doc->doc_type, doc->date))
            refuse(month_name(month_of(doc->date)) + "'s " + std::string(return_of_type(doc->doc_type)) +
                   " is marked filed: " + doc->invoice_number + " cannot be deleted");
        const std::vector<ProductQty> change = moves_change(doc->stock_moves, {});
        const std::string company(company_of(*doc, d));
        check_stock_change(change, company, d);
        const std::string reason = ledger_reason(*doc, StockEvent::deleted);
        const std::string active(active_company(d));
        std::vector<Document> papers;
        for (const std::string* link : {&doc->self_invoice_id, &doc->payment_voucher_id}) {
            const Document* paper = link->empty() ? nullptr : write.find(*link);
            if (paper == nullptr || paper->status == kCancelled) continue;
            papers.push_back(*paper);
            papers.back().status = std::string(kCancelled);
            papers.back().updated_at = rfc3339_utc_now();
            papers.back().synced = false;
        }
        write.add_to_ledger(
            move_products(change, company, reason, local_minute_now(), write.part(&AppData::products), active));
        write.drop(id);
        for (const Document& paper : papers) write.put(paper);
        return true;
    });
    if (deleted) (void)store.save();
}

Document compute_document(const Store& store, Document doc) {
    const std::string sent_company = doc.company_id;
    compute_or_refuse(doc, claim_company(store, doc));
    doc.company_id = sent_company;  // nothing but the computed values changes
    return doc;
}

}  // namespace cq
