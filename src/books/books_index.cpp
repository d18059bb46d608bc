#include "books/books_index.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "gst_engine/bill_payments.hpp"
#include "gst_engine/doc_types.hpp"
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
    e.paid_on_bill = paid_on_bill(d);
    e.settlements = d.settlements;
}

bool matches(const BooksIndex::Entry& e, const Document& d, std::string_view company) {
    return e.id == d.id && e.doc_type == d.doc_type && e.company == company && e.name == d.customer_name &&
           e.customer_id == d.customer_id && e.gstin == d.customer_gstin && e.phone == d.customer_phone &&
           e.number == d.invoice_number && e.date == d.date && e.due_date == d.due_date && e.status == d.status &&
           e.ref_doc_no == d.ref_doc_no && e.grand_total == to_paise(d.grand_total) &&
           e.paid_on_bill == paid_on_bill(d) && e.settlements == d.settlements;
}

std::string group_key(std::string_view company, Side side) {
    return company_key(company, side == Side::receivable ? "r" : "p");
}

}  // namespace

void BooksIndex::update(const AppData& data) {
    const std::string_view active = active_company(data);
    bool changed = entries_.size() != data.documents.size() || active != active_;
    active_ = active;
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

bool is_note(std::string_view type) { return !bill_type_adjusted(type).empty(); }

// The bills notes name by number: our sale invoices and suppliers' bills.
bool is_noted_bill(std::string_view type) { return type == "sale_invoice" || type == "purchase_invoice"; }

// Keeps `list` ascending and without repeats.
void insert_sorted(std::vector<std::uint32_t>& list, std::uint32_t position) {
    const auto at = std::lower_bound(list.begin(), list.end(), position);
    if (at == list.end() || *at != position) list.insert(at, position);
}

template <class Map>
void erase_sorted(Map& map, const std::string& key, std::uint32_t position) {
    const auto it = map.find(key);
    if (it == map.end()) return;
    std::vector<std::uint32_t>& list = it->second;
    const auto at = std::lower_bound(list.begin(), list.end(), position);
    if (at != list.end() && *at == position) list.erase(at);
    if (list.empty()) map.erase(it);
}

void sort_unique(std::vector<std::uint32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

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

void BooksIndex::add_to_lookups(std::uint32_t i) {
    const Entry& e = entries_[i];
    if (is_noted_bill(e.doc_type)) insert_sorted(invoices_[company_key(e.company, e.number)], i);
    if (is_note(e.doc_type) && !e.ref_doc_no.empty())
        insert_sorted(notes_naming_[company_key(e.company, e.ref_doc_no)], i);
    if (payment_side(e.doc_type))
        for (const Settlement& s : e.settlements) insert_sorted(payments_naming_[s.document_id], i);
}

void BooksIndex::remove_from_lookups(std::uint32_t i) {
    const Entry& e = entries_[i];
    if (is_noted_bill(e.doc_type)) erase_sorted(invoices_, company_key(e.company, e.number), i);
    if (is_note(e.doc_type) && !e.ref_doc_no.empty())
        erase_sorted(notes_naming_, company_key(e.company, e.ref_doc_no), i);
    if (payment_side(e.doc_type))
        for (const Settlement& s : e.settlements) erase_sorted(payments_naming_, s.document_id, i);
}

std::vector<std::uint32_t> BooksIndex::shares_of(std::uint32_t i) const {
    std::vector<std::uint32_t> bills;
    if (!places_[i].counted) return bills;
    if (places_[i].target) {
        bills.push_back(*places_[i].target);
        return bills;
    }
    const Entry& e = entries_[i];
    const auto side = payment_side(e.doc_type);
    if (!side) return bills;
    for (const Settlement& s : e.settlements) {
        const auto it = bill_at_.find(s.document_id);
        if (it != bill_at_.end() && bill_side(entries_[it->second].doc_type) == side) bills.push_back(it->second);
    }
    sort_unique(bills);
    return bills;
}

void BooksIndex::add_share(std::uint32_t i, std::uint32_t bill) {
    const Entry& e = entries_[i];
    const std::int64_t day = days_[i].value_or(0);
    if (places_[i].target == bill) {
        const bool credit = lowers_bill(e.doc_type);
        (credit ? figures_[bill].credited : figures_[bill].debited) += e.grand_total;
        moves_[bill].push_back({day, credit ? e.grand_total : -e.grand_total});
        return;
    }
    for (const Settlement& s : e.settlements) {
        if (s.document_id != entries_[bill].id) continue;
        const std::int64_t amount = to_paise(s.amount);
        figures_[bill].paid += amount;
        moves_[bill].push_back({day, amount});
    }
}

void BooksIndex::open_bill(std::uint32_t i) {
    const Entry& e = entries_[i];
    figures_[i] = BillFigures{};
    moves_[i].clear();
    if (!places_[i].bill) return;
    figures_[i].total = e.grand_total;
    figures_[i].paid = e.paid_on_bill;
    if (e.paid_on_bill != 0) moves_[i].push_back({days_[i].value_or(0), e.paid_on_bill});
}

void BooksIndex::count_bill(std::uint32_t bill) {
    open_bill(bill);
    if (!places_[bill].bill) return;
    const Entry& e = entries_[bill];
    std::vector<std::uint32_t> sources;
    if (is_noted_bill(e.doc_type))
        if (const auto it = notes_naming_.find(company_key(e.company, e.number)); it != notes_naming_.end())
            for (std::uint32_t note : it->second)
                if (places_[note].target == bill) sources.push_back(note);
    // Settlements name a bill by id: the first bill holding it takes them.
    const auto holder = bill_at_.find(e.id);
    if (const auto it = payments_naming_.find(e.id); it != payments_naming_.end() && holder->second == bill)
        for (std::uint32_t payment : it->second)
            if (payment_side(entries_[payment].doc_type) == bill_side(e.doc_type)) sources.push_back(payment);
    // In position order, as a build over every document takes them.
    std::sort(sources.begin(), sources.end());
    for (std::uint32_t source : sources) add_share(source, bill);
}

void BooksIndex::count_on_account(std::uint32_t i) {
    const Entry& e = entries_[i];
    on_account_[i] = 0;
    if (!places_[i].counted || places_[i].target) return;
    if (is_note(e.doc_type) && lowers_bill(e.doc_type)) {
        on_account_[i] = e.grand_total;
    } else if (const auto side = payment_side(e.doc_type)) {
        std::int64_t left = e.grand_total;
        for (const Settlement& s : e.settlements) {
            const auto it = bill_at_.find(s.document_id);
            if (it != bill_at_.end() && bill_side(entries_[it->second].doc_type) == side) left -= to_paise(s.amount);
        }
        on_account_[i] = std::max<std::int64_t>(left, 0);
    }
}

void BooksIndex::rebuild() {
    ++full_builds_;
    const std::size_t n = entries_.size();
    days_.assign(n, std::nullopt);
    places_.assign(n, Place{});
    figures_.assign(n, BillFigures{});
    moves_.assign(n, {});
    on_account_.assign(n, 0);
    at_.clear();
    bill_at_.clear();
    parties_.clear();
    invoices_.clear();
    notes_naming_.clear();
    payments_naming_.clear();

    for (std::uint32_t i = 0; i < n; ++i) {
        at_.emplace(entries_[i].id, i);
        days_[i] = day_number(entries_[i].date);
        places_[i].counted = counted(i);
        if (places_[i].counted) add_to_lookups(i);
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        Place& place = places_[i];
        if (!place.counted) continue;
        place.target = note_target(i);
        place.bill = bill_side(entries_[i].doc_type).has_value() && !place.target;
        if (place.bill) {
            bill_at_.emplace(entries_[i].id, i);
            open_bill(i);
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t bill : shares_of(i)) add_share(i, bill);
        count_on_account(i);
    }

    // Per party, by date then position.
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < n; ++i)
        if (places_[i].counted) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return days_[a].value_or(0) < days_[b].value_or(0); });
    for (std::uint32_t i : order) {
        const Entry& e = entries_[i];
        PartyBooks& p = parties_[group_key(e.company, *books_side(e.doc_type))][e.party];
        p.documents.push_back(i);
        if (places_[i].bill) p.bills.push_back(i);
    }
}

std::optional<std::size_t> BooksIndex::position_of(std::string_view id) const {
    const auto it = at_.find(std::string(id));
    if (it == at_.end()) return std::nullopt;
    return it->second;
}

void BooksIndex::update_named(const AppData& data, const std::set<std::string, std::less<>>& named,
                              const std::vector<std::size_t>& dropped) {
    const std::vector<Document>& docs = data.documents;
    if (!dropped.empty()) {
        // Removals alone: anything put in the same write stood where the
        // removals have since moved it.
        const bool only_removed = docs.size() + dropped.size() == entries_.size() && active_company(data) == active_;
        for (std::size_t k = 0; only_removed && k < dropped.size(); ++k) {
            if (dropped[k] >= entries_.size()) break;
            remove_at(static_cast<std::uint32_t>(dropped[k]));
        }
        if (!only_removed || entries_.size() != docs.size()) {
            update(data);
            return;
        }
    }
    const std::size_t before = entries_.size();
    // Followed one document at a time when every named document the index
    // holds is still where the index has it, every document past the old
    // end is named and new, and documents without a company still belong to
    // the same one.
    bool in_place = docs.size() >= before && active_company(data) == active_;
    std::vector<std::uint32_t> changed;
    for (auto it = named.begin(); in_place && it != named.end(); ++it) {
        const auto at = at_.find(*it);
        if (at == at_.end()) continue;
        const std::uint32_t i = at->second;
        in_place = i < docs.size() && docs[i].id == *it;
        if (in_place && !matches(entries_[i], docs[i], company_of(docs[i], data))) changed.push_back(i);
    }
    for (std::size_t j = before; in_place && j < docs.size(); ++j)
        in_place = named.contains(docs[j].id) && !at_.contains(docs[j].id);
    if (!in_place) {
        update(data);
        return;
    }
    for (std::uint32_t i : changed) {
        Entry fresh;
        fill(fresh, docs[i], company_of(docs[i], data));
        restate(i, std::move(fresh));
    }
    for (std::size_t j = before; j < docs.size(); ++j) {
        // A new place, in no list yet, then filled like an edit.
        entries_.emplace_back();
        days_.emplace_back();
        places_.emplace_back();
        figures_.emplace_back();
        moves_.emplace_back();
        on_account_.push_back(0);
        Entry fresh;
        fill(fresh, docs[j], company_of(docs[j], data));
        restate(static_cast<std::uint32_t>(j), std::move(fresh));
    }
}

void BooksIndex::remove_at(std::uint32_t position) {
    // Out of the books first, as an edit to nothing would take it, with
    // whatever hung on it brought up; the nothing leaves no id behind.
    restate(position, Entry{});
    if (const auto it = at_.find(""); it != at_.end() && it->second == position) at_.erase(it);

    auto drop = [&](auto& list) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(position)); };
    drop(entries_);
    drop(days_);
    drop(places_);
    drop(figures_);
    drop(moves_);
    drop(on_account_);
    // Every later document moves one place up; lists keep their sequence.
    auto up = [&](std::uint32_t& at) {
        if (at > position) --at;
    };
    auto all_up = [&](std::vector<std::uint32_t>& list) {
        for (std::uint32_t& at : list) up(at);
    };
    for (auto& [key, at] : at_) up(at);
    for (auto& [key, at] : bill_at_) up(at);
    for (Place& place : places_)
        if (place.target) up(*place.target);
    for (auto& [group, parties] : parties_)
        for (auto& [key, books] : parties) {
            all_up(books.documents);
            all_up(books.bills);
        }
    for (auto* lookup : {&invoices_, &notes_naming_, &payments_naming_})
        for (auto& [key, list] : *lookup) all_up(list);
}

void BooksIndex::restate(std::uint32_t i, Entry fresh) {
    // The documents whose own place may follow from this one: itself and,
    // for a sale invoice before or after, the notes naming its number (which
    // invoice a note adjusts, and whether a debit note is a bill of its own).
    std::vector<std::uint32_t> restated{i};
    auto notes_naming = [&](std::string_view company, std::string_view number) {
        const auto it = notes_naming_.find(company_key(company, number));
        if (it != notes_naming_.end()) restated.insert(restated.end(), it->second.begin(), it->second.end());
    };
    if (places_[i].counted && is_noted_bill(entries_[i].doc_type))
        notes_naming(entries_[i].company, entries_[i].number);
    if (is_noted_bill(fresh.doc_type)) notes_naming(fresh.company, fresh.number);
    sort_unique(restated);

    // Bills whose figures and payments whose amount on account are counted
    // again: whatever the restated documents reached before and reach after.
    std::vector<std::uint32_t> bills, payments;
    auto reached = [&](std::uint32_t j) {
        for (std::uint32_t bill : shares_of(j)) bills.push_back(bill);
        if (places_[j].bill) {
            bills.push_back(j);
            if (const auto it = payments_naming_.find(entries_[j].id); it != payments_naming_.end())
                payments.insert(payments.end(), it->second.begin(), it->second.end());
        }
        payments.push_back(j);
    };

    for (std::uint32_t j : restated) {
        reached(j);
        if (!places_[j].counted) continue;
        remove_from_party(j);
        remove_from_lookups(j);
        if (places_[j].bill)
            if (const auto it = bill_at_.find(entries_[j].id); it != bill_at_.end() && it->second == j)
                bill_at_.erase(it);
        places_[j] = Place{};
    }

    if (entries_[i].id != fresh.id) {
        if (const auto it = at_.find(entries_[i].id); it != at_.end() && it->second == i) at_.erase(it);
        at_.emplace(fresh.id, i);
    }
    entries_[i] = std::move(fresh);
    days_[i] = day_number(entries_[i].date);

    for (std::uint32_t j : restated) {
        places_[j].counted = counted(j);
        if (places_[j].counted) add_to_lookups(j);
    }
    for (std::uint32_t j : restated) {
        Place& place = places_[j];
        if (!place.counted) continue;
        place.target = note_target(j);
        place.bill = bill_side(entries_[j].doc_type).has_value() && !place.target;
        if (place.bill) bill_at_.emplace(entries_[j].id, j);
        add_to_party(j);
    }
    for (std::uint32_t j : restated) reached(j);

    sort_unique(bills);
    sort_unique(payments);
    for (std::uint32_t bill : bills) count_bill(bill);  // a bill no more is left with no figures
    for (std::uint32_t j : payments) count_on_account(j);
}

namespace {

// Where `position` goes in a party's list: by date, then position.
auto party_place(std::vector<std::uint32_t>& list, std::uint32_t position,
                 const std::vector<std::optional<std::int64_t>>& days) {
    const std::int64_t day = days[position].value_or(0);
    return std::lower_bound(list.begin(), list.end(), position, [&](std::uint32_t other, std::uint32_t) {
        const std::int64_t other_day = days[other].value_or(0);
        return other_day < day || (other_day == day && other < position);
    });
}

}  // namespace

void BooksIndex::add_to_party(std::uint32_t position) {
    const Entry& e = entries_[position];
    PartyBooks& p = parties_[group_key(e.company, *books_side(e.doc_type))][e.party];
    p.documents.insert(party_place(p.documents, position, days_), position);
    if (places_[position].bill) p.bills.insert(party_place(p.bills, position, days_), position);
}

void BooksIndex::remove_from_party(std::uint32_t position) {
    const Entry& e = entries_[position];
    const auto group = parties_.find(group_key(e.company, *books_side(e.doc_type)));
    if (group == parties_.end()) return;
    const auto party = group->second.find(e.party);
    if (party == group->second.end()) return;
    PartyBooks& p = party->second;
    std::erase(p.documents, position);
    std::erase(p.bills, position);
    if (p.documents.empty()) group->second.erase(party);
    if (group->second.empty()) parties_.erase(group);
}

const BillFigures* BooksIndex::figures(std::string_view id) const {
    auto it = bill_at_.find(std::string(id));
    return it == bill_at_.end() ? nullptr : &figures_[it->second];
}

std::optional<BillFigures> BooksIndex::figures_leaving_out(std::string_view bill_id,
                                                           std::string_view payment_id) const {
    const auto bill = bill_at_.find(std::string(bill_id));
    if (bill == bill_at_.end()) return std::nullopt;
    BillFigures f = figures_[bill->second];
    const auto payment = at_.find(std::string(payment_id));
    if (payment == at_.end() || !places_[payment->second].counted) return f;
    const Entry& e = entries_[payment->second];
    if (payment_side(e.doc_type) != bill_side(entries_[bill->second].doc_type)) return f;
    for (const Settlement& s : e.settlements)
        if (s.document_id == bill_id) f.paid -= to_paise(s.amount);
    return f;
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
        f.paid = e.paid_on_bill;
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
