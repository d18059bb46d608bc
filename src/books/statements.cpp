#include "books/statements.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace cq {
namespace {

using json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 4> kBuckets{"0-30", "31-60", "61-90", "90+"};

double rupees(std::int64_t paise) { return static_cast<double>(paise) / 100.0; }

const std::vector<Party>& parties_of(const AppData& data, Side side) {
    return side == Side::receivable ? data.customers : data.suppliers;
}

const Party* party_record(const AppData& data, Side side, std::string_view id) {
    for (const Party& p : parties_of(data, side))
        if (p.id == id) return &p;
    return nullptr;
}

std::string_view id_key(Side side) { return side == Side::receivable ? "customer_id" : "supplier_id"; }

std::size_t bucket_index(std::int64_t days) {
    if (days <= 30) return 0;
    if (days <= 60) return 1;
    if (days <= 90) return 2;
    return 3;
}

json buckets_json(const std::array<std::int64_t, 4>& b) {
    json out = json::object();
    for (std::size_t i = 0; i < kBuckets.size(); ++i) out[std::string(kBuckets[i])] = rupees(b[i]);
    return out;
}

// Lowers the oldest buckets first by `credit`; what is left over stays as a
// negative amount in the newest bucket (an advance).
void apply_credit(std::array<std::int64_t, 4>& b, std::int64_t credit) {
    for (std::size_t i = b.size(); i-- > 0 && credit > 0;) {
        const std::int64_t take = std::min(credit, std::max<std::int64_t>(b[i], 0));
        b[i] -= take;
        credit -= take;
    }
    b[0] -= credit;
}

std::int64_t day_or(std::string_view date, std::int64_t fallback) { return day_number(date).value_or(fallback); }

}  // namespace

std::string_view age_bucket(std::int64_t days) { return kBuckets[bucket_index(days)]; }

json outstanding(const AppData& data, const BooksIndex& books, std::string_view company,
                 const OutstandingQuery& query) {
    const Side side = query.side;
    const std::string_view as_of = query.as_of;
    const std::string_view only_party = query.only_party;
    const std::int64_t today = day_or(as_of, std::numeric_limits<std::int64_t>::max());
    const auto& entries = books.entries();
    struct Row {
        std::int64_t balance;
        json body;
    };
    std::vector<Row> rows;
    std::array<std::int64_t, 4> all{};
    std::vector<std::string_view> seen;

    auto add_party = [&](std::string_view key, const BooksIndex::PartyBooks* books_of) {
        if (!only_party.empty() && key != only_party) return;
        const Party* record = key.starts_with("id:") ? party_record(data, side, key.substr(3)) : nullptr;
        std::array<std::int64_t, 4> b{};
        const std::int64_t opening = record ? to_paise(record->opening_balance) : 0;
        b[3] += opening;
        json docs = json::array();
        std::size_t open_bills = 0;
        std::int64_t most_overdue = 0;
        std::int64_t credit = 0;
        const BooksIndex::Entry* latest = nullptr;
        if (books_of != nullptr) {
            for (std::uint32_t i : books_of->documents) {
                if (books.day_of(i).value_or(0) > today) break;
                credit += books.on_account(i);
                latest = &entries[i];
            }
            for (std::uint32_t i : books_of->bills) {
                const std::int64_t day = books.day_of(i).value_or(0);
                if (day > today) break;
                const std::int64_t balance = books.figures_on(i, today).balance();
                if (balance <= 0) continue;
                const BooksIndex::Entry& e = entries[i];
                const std::int64_t overdue =
                    today == std::numeric_limits<std::int64_t>::max() ? 0 : today - day_or(e.due_date, day);
                b[bucket_index(overdue)] += balance;
                ++open_bills;
                most_overdue = std::max(most_overdue, overdue);
                if (query.with_documents)
                    docs.push_back(json{{"id", e.id},
                                        {"doc_type", e.doc_type},
                                        {"invoice_number", e.number},
                                        {"date", e.date},
                                        {"due_date", e.due_date},
                                        {"grand_total", rupees(e.grand_total)},
                                        {"balance_due", rupees(balance)},
                                        {"days_overdue", std::max<std::int64_t>(overdue, 0)}});
            }
        }
        apply_credit(b, credit);
        std::int64_t balance = 0;
        for (std::int64_t v : b) balance += v;
        if (balance == 0 && open_bills == 0) return;
        for (std::size_t k = 0; k < b.size(); ++k) all[k] += b[k];
        json row;
        row["name"] = record ? record->name : (latest ? latest->name : std::string());
        row[std::string(id_key(side))] = record ? json(record->id) : json(nullptr);
        row["gstin"] = record ? record->gstin : (latest ? latest->gstin : std::string());
        row["phone"] = record ? record->phone : (latest ? latest->phone : std::string());
        row["opening_balance"] = rupees(opening);
        row["balance"] = rupees(balance);
        row["buckets"] = buckets_json(b);
        row["open_bills"] = open_bills;
        row["most_days_overdue"] = most_overdue;
        if (query.with_documents) row["documents"] = std::move(docs);
        rows.push_back({balance, std::move(row)});
    };

    if (const auto* all_parties = books.parties(company, side))
        for (const auto& [key, party] : *all_parties) {
            add_party(key, &party);
            seen.push_back(key);
        }
    // Parties with an opening balance and no documents yet.
    for (const Party& p : parties_of(data, side)) {
        if (to_paise(p.opening_balance) == 0) continue;
        const std::string key = "id:" + p.id;
        if (std::find(seen.begin(), seen.end(), key) == seen.end()) add_party(key, nullptr);
    }

    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.balance > b.balance; });
    std::int64_t total = 0;
    json parties = json::array();
    for (Row& r : rows) {
        total += r.balance;
        parties.push_back(std::move(r.body));
    }
    json out;
    out["side"] = side == Side::receivable ? "receivable" : "payable";
    out["as_of"] = std::string(as_of);
    out["total"] = rupees(total);
    out["buckets"] = buckets_json(all);
    out["parties"] = std::move(parties);
    return out;
}

json ledger(const AppData& data, const BooksIndex& books, std::string_view company, const LedgerParty& who,
            std::string_view from, std::string_view to) {
    const Party* record = who.id.empty() ? nullptr : party_record(data, who.side, who.id);
    const std::string key = who.id.empty() ? party_key_of_name(who.name) : "id:" + who.id;
    const BooksIndex::PartyBooks* party = books.party(company, who.side, key);
    const std::int64_t first = day_or(from, std::numeric_limits<std::int64_t>::min());
    const std::int64_t last = day_or(to, std::numeric_limits<std::int64_t>::max());
    const bool receivable = who.side == Side::receivable;

    std::int64_t opening = record ? to_paise(record->opening_balance) : 0;
    std::int64_t running = 0;
    json entries = json::array();
    std::string name = record ? record->name : who.name;
    auto post = [&](const BooksIndex::Entry& e, std::int64_t day, std::int64_t debit, std::int64_t credit,
                    bool paid_on_bill = false) {
        const std::int64_t change = receivable ? debit - credit : credit - debit;
        if (day < first) {
            opening += change;
            return;
        }
        running += change;
        entries.push_back(json{{"id", e.id},
                               {"date", e.date},
                               {"doc_type", e.doc_type},
                               {"number", e.number},
                               {"debit", rupees(debit)},
                               {"credit", rupees(credit)},
                               {"balance", 0.0},
                               {"paid_on_bill", paid_on_bill}});
    };
    if (party != nullptr) {
        for (std::uint32_t i : party->documents) {
            const BooksIndex::Entry& e = books.entries()[i];
            const std::int64_t day = books.day_of(i).value_or(0);
            if (day > last) break;
            if (!record && !e.name.empty()) name = e.name;
            const bool bill = bill_side(e.doc_type).has_value();
            // A customer's bills are debits; a supplier's bills are credits.
            const bool debit_side = bill == receivable;
            post(e, day, debit_side ? e.grand_total : 0, debit_side ? 0 : e.grand_total);
            if (bill && e.paid_on_bill != 0)
                post(e, day, debit_side ? 0 : e.paid_on_bill, debit_side ? e.paid_on_bill : 0, true);
        }
    }
    std::int64_t balance = opening;
    for (json& entry : entries) {
        balance += receivable ? to_paise(entry["debit"].get<double>()) - to_paise(entry["credit"].get<double>())
                              : to_paise(entry["credit"].get<double>()) - to_paise(entry["debit"].get<double>());
        entry["balance"] = rupees(balance);
    }
    json out;
    json p;
    p["name"] = name;
    p[std::string(id_key(who.side))] = record ? json(record->id) : json(nullptr);
    p["gstin"] = record ? record->gstin : std::string();
    p["phone"] = record ? record->phone : std::string();
    out["party"] = std::move(p);
    out["side"] = receivable ? "receivable" : "payable";
    out["from"] = std::string(from);
    out["to"] = std::string(to);
    out["opening"] = rupees(opening);
    out["entries"] = std::move(entries);
    out["closing"] = rupees(opening + running);
    return out;
}

}  // namespace cq
