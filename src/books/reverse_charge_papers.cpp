#include "books/reverse_charge_papers.hpp"

#include "books/document_rules.hpp"
#include "gst_engine/gstin.hpp"
#include "gst_engine/tax.hpp"

namespace cq {

bool needs_reverse_charge_papers(const Document& purchase) {
    if (purchase.doc_type != "purchase_invoice" || !purchase.reverse_charge) return false;
    if (has_gstin_form(trimmed_upper(purchase.customer_gstin))) return false;
    if (purchase.status == kIssued) return true;
    return purchase.status == kCancelled && (!purchase.self_invoice_id.empty() || !purchase.payment_voucher_id.empty());
}

Document reverse_charge_paper(std::string_view doc_type, const Document& purchase, const Document* existing,
                              const Profile& company) {
    Document paper = purchase;
    paper.doc_type = std::string(doc_type);
    paper.id = existing ? existing->id : std::string();
    paper.invoice_number = existing ? existing->invoice_number : std::string();
    paper.created_at = existing ? existing->created_at : purchase.updated_at;
    paper.cloud_inserted = existing != nullptr && existing->cloud_inserted;
    paper.amendments = existing ? existing->amendments : std::vector<Amendment>{};
    paper.source_document_id = purchase.id;
    paper.self_invoice_id.clear();
    paper.payment_voucher_id.clear();
    paper.settlements.clear();
    paper.payments.clear();
    paper.amount_tendered = 0;
    paper.stock_moves.clear();
    paper.payment_received = 0;
    paper.due_date.clear();
    paper.billed_tax = false;
    paper.ref_doc_no = purchase.invoice_number;
    paper.ref_doc_date = purchase.date;
    paper.reverse_charge = true;
    for (DocumentItem& line : paper.items) line.credit_blocked = false;
    calculate(paper, company);
    return paper;
}

}  // namespace cq
