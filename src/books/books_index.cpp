#include "books/books_index.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "store/company_scope.hpp"

namespace cq {
namespace {

// The index's copy of a document, taking the company from the store.
void fill(BooksIndex::Entry& e, const Document& d, std::string_view company) {
    e.id = d.id;
    e.doc_type = d.doc_type;
    e.company = company;
    e.party = party_key(d);
    e.name = d.customer_name;
    e.gstin = d.customer_gstin;
    e.phone = d.customer_phone;
    e.number = d.invoice_number;
    e.date = d.date;
    e.due_date = d.due_date;
    e.status = d.status;
    e.ref_doc_no = d.ref_doc_no;
    e.customer_id = d.customer_id;
    e.grand_total = to_paise(d.grand_total);
    e.payment_received = to_paise(d.payment_received);
    e.settlements = d.settlements;
}

bool matches(const BooksIndex::Entry& e, const Document& d, std::string_view company) {
    return e.id == d.id && e.doc_type == d.doc_type && e.company == company && e.name == d.customer_name &&
           e.customer_id == d.customer_id && e.gstin == d.customer_gstin && e.phone == d.customer_phone &&
           e.number == d.invoice_number && e.date == d.date && e.due_date == d.due_date && e.status == d.status &&
           e.ref_doc_no == d.ref_doc_no && e.grand_total == to_paise(d.grand_total) &&
           e.payment_received == to_paise(d.payment_received) && e.settlements == d.settlements;
}

std::string group_key(std::string_view company, Side side) {
    return company_key(company, side == Side::receivable ? "r" : "p");
}

}  // namespace

void BooksIndex::update(const AppData& data) {
    bool changed = entries_.size() != data.documents.size();
    entries_.resize(data.documents.size());
    for (std::size_t i = 0; i < data.documents.size(); ++i) {
        const Document& d = data.documents[i];
        const std::string_view company = company_of(d, data);
        if (matches(entries_[i], d, company)) continue;
        fill(entries_[i], d, company);
        changed = true;
    }
    if (changed) rebuild();
}

namespace {

bool is_note(std::string_view type) { return type == "credit_note" || type == "debit_note"; }

}  // namespace

std::optional<std::uint32_t> BooksIndex::note_target(std::uint32_t i) const {
    const Entry& e = entries_[i];
    if (!is_note(e.doc_type) || e.ref_doc_no.empty()) return std::nullopt;
    auto it = invoices_.find(company_key(e.company, e.ref_doc_no));
    if (it == invoices_.end()) return std::nullopt;
    const NoteView note{e.doc_type, e.status, e.ref_doc_no, e.company, e.name, e.customer_id};
    for (std::uint32_t at : it->second) {
        const Entry& inv = entries_[at];
        if (adjusts(note, InvoiceView{inv.doc_type, inv.number, inv.company, inv.name, inv.customer_id})) return at;
    }
    return std::nullopt;
}

bool BooksIndex::counted(std::uint32_t i) const {
    const Entry& e = entries_[i];
    return counts_in_books(e.status) && books_side(e.doc_type).has_value();
}

// A note's or payment's share in the bills it names, and what it leaves on
// account; documents are taken in position order.
void BooksIndex::apply_to_bills(std::uint32_t i, std::optional<std::uint32_t> target) {
    const Entry& e = entries_[i];
    const std::int64_t day = days_[i].value_or(0);
    if (target) {
        const bool credit = e.doc_type == "credit_note";
        (credit ? figures_[*target].credited : figures_[*target].debited) += e.grand_total;
        moves_[*target].push_back({day, credit ? e.grand_total : -e.grand_total});
    } else if (e.doc_type == "credit_note") {
        on_account_[i] = e.grand_total;
    } else if (const auto side = payment_side(e.doc_type)) {
        std::int64_t left = e.grand_total;
        for (const Settlement& s : e.settlements) {
            auto it = bill_at_.find(s.document_id);
            if (it == bill_at_.end() || bill_side(entries_[it->second].doc_type) != side) continue;
            const std::int64_t amount = to_paise(s.amount);
            figures_[it->second].paid += amount;
            moves_[it->second].push_back({day, amount});
            left -= amount;
        }
        on_account_[i] = std::max<std::int64_t>(left, 0);
    }
}

void BooksIndex::open_bill(std::uint32_t i) {
    const Entry& e = entries_[i];
    bill_at_.emplace(e.id, i);
    figures_[i].total = e.grand_total;
    figures_[i].paid = e.payment_received;
    if (e.payment_received != 0) moves_[i].push_back({days_[i].value_or(0), e.payment_received});
}

void BooksIndex::rebuild() {
    const std::size_t n = entries_.size();
    days_.assign(n, std::nullopt);
    figures_.assign(n, BillFigures{});
    moves_.assign(n, {});
    on_account_.assign(n, 0);
    at_.clear();
    bill_at_.clear();
    parties_.clear();
    invoices_.clear();
    note_refs_.clear();

    std::vector<bool> counts(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        at_.emplace(e.id, i);
        days_[i] = day_number(e.date);
        counts[i] = counted(i);
        if (!counts[i]) continue;
        if (e.doc_type == "sale_invoice") invoices_[company_key(e.company, e.number)].push_back(i);
        if (is_note(e.doc_type) && !e.ref_doc_no.empty()) note_refs_.insert(company_key(e.company, e.ref_doc_no));
    }

    std::vector<bool> is_bill(n);
    std::vector<std::optional<std::uint32_t>> target(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!counts[i]) continue;
        target[i] = note_target(i);
        is_bill[i] = bill_side(entries_[i].doc_type).has_value() && !target[i];
        if (is_bill[i]) open_bill(i);
    }
    for (std::uint32_t i = 0; i < n; ++i)
        if (counts[i]) apply_to_bills(i, target[i]);

    // Per party, by date then position.
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < n; ++i)
        if (counts[i]) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return days_[a].value_or(0) < days_[b].value_or(0);
    });
    for (std::uint32_t i : order) {
        const Entry& e = entries_[i];
        PartyBooks& p = parties_[group_key(e.company, *books_side(e.doc_type))][e.party];
        p.documents.push_back(i);
        if (is_bill[i]) p.bills.push_back(i);
    }
}

std::optional<std::size_t> BooksIndex::position_of(std::string_view id) const {
    const auto it = at_.find(std::string(id));
    if (it == at_.end()) return std::nullopt;
    return it->second;
}

void BooksIndex::update_named(const AppData& data, const std::set<std::string, std::less<>>& named) {
    const std::size_t before = entries_.size();
    const std::vector<Document>& docs = data.documents;
    // Named documents already in the index must be there unchanged; every
    // document past the old end must be named and new.
    bool only_added = docs.size() >= before;
    for (auto it = named.begin(); only_added && it != named.end(); ++it) {
        auto at = at_.find(*it);
        if (at == at_.end()) continue;
        const std::uint32_t i = at->second;
        only_added = i < docs.size() && docs[i].id == *it && matches(entries_[i], docs[i], company_of(docs[i], data));
    }
    for (std::size_t j = before; only_added && j < docs.size(); ++j)
        only_added = named.contains(docs[j].id) && !at_.contains(docs[j].id);
    if (!only_added) {
        update(data);
        return;
    }
    for (std::size_t j = before; j < docs.size(); ++j) {
        entries_.emplace_back();
        fill(entries_.back(), docs[j], company_of(docs[j], data));
        if (!append_last()) {
            // Rare: the new document changes what stored ones mean (an invoice
            // under a number a stored note names). Take in the rest, then rebuild.
            for (std::size_t k = j + 1; k < docs.size(); ++k) {
                entries_.emplace_back();
                fill(entries_.back(), docs[k], company_of(docs[k], data));
            }
            rebuild();
            return;
        }
    }
}

bool BooksIndex::append_last() {
    const auto i = static_cast<std::uint32_t>(entries_.size() - 1);
    const Entry& e = entries_[i];
    const bool counts = counted(i);
    if (counts && e.doc_type == "sale_invoice" && note_refs_.contains(company_key(e.company, e.number))) {
        entries_.pop_back();
        return false;
    }
    at_.emplace(e.id, i);
    days_.push_back(day_number(e.date));
    figures_.emplace_back();
    moves_.emplace_back();
    on_account_.push_back(0);
    if (!counts) return true;
    if (e.doc_type == "sale_invoice") invoices_[company_key(e.company, e.number)].push_back(i);
    if (is_note(e.doc_type) && !e.ref_doc_no.empty()) note_refs_.insert(company_key(e.company, e.ref_doc_no));
    const std::optional<std::uint32_t> target = note_target(i);
    const bool bill = bill_side(e.doc_type).has_value() && !target;
    if (bill) open_bill(i);
    apply_to_bills(i, target);
    add_to_party(i, bill);
    return true;
}

// The document at the end goes after every document of its party dated on or
// before its day: the order rebuild() gives (by date, then position).
void BooksIndex::add_to_party(std::uint32_t position, bool bill) {
    const Entry& e = entries_[position];
    PartyBooks& p = parties_[group_key(e.company, *books_side(e.doc_type))][e.party];
    const std::int64_t day = days_[position].value_or(0);
    auto insert = [&](std::vector<std::uint32_t>& list) {
        auto at = std::upper_bound(list.begin(), list.end(), day, [&](std::int64_t d, std::uint32_t other) {
            return d < days_[other].value_or(0);
        });
        list.insert(at, position);
    };
    insert(p.documents);
    if (bill) insert(p.bills);
}

const BillFigures* BooksIndex::figures(std::string_view id) const {
    auto it = bill_at_.find(std::string(id));
    return it == bill_at_.end() ? nullptr : &figures_[it->second];
}

std::string BooksIndex::balance_members(std::string_view id, std::string_view today) const {
    auto at = at_.find(std::string(id));
    if (at == at_.end()) return {};
    const Entry& e = entries_[at->second];
    if (!bill_side(e.doc_type)) return {};
    BillFigures f;
    std::string status;
    if (const BillFigures* in_books = figures(id)) {
        f = *in_books;
        status = payment_status(f, e.due_date, today);
    } else {
        f.paid = e.payment_received;
        f.total = e.status == "Draft" ? e.grand_total : f.paid;
    }
    nlohmann::ordered_json j;
    j["amount_paid"] = static_cast<double>(f.paid) / 100.0;
    j["balance_due"] = static_cast<double>(std::max<std::int64_t>(f.balance(), 0)) / 100.0;
    j["payment_status"] = status;
    const std::string text = j.dump();
    return text.substr(1, text.size() - 2);
}

BillFigures BooksIndex::figures_on(std::uint32_t position, std::int64_t day) const {
    BillFigures f;
    f.total = entries_[position].grand_total;
    for (const Move& m : moves_[position]) {
        if (m.day > day) continue;
        if (m.amount < 0) f.debited -= m.amount;
        else f.paid += m.amount;
    }
    return f;
}

const std::map<std::string, BooksIndex::PartyBooks, std::less<>>* BooksIndex::parties(std::string_view company,
                                                                                      Side side) const {
    auto it = parties_.find(group_key(company, side));
    return it == parties_.end() ? nullptr : &it->second;
}

const BooksIndex::PartyBooks* BooksIndex::party(std::string_view company, Side side, std::string_view key) const {
    const auto* all = parties(company, side);
    if (all == nullptr) return nullptr;
    auto it = all->find(key);
    return it == all->end() ? nullptr : &it->second;
}

}  // namespace cq
