#include "store/document_index.hpp"

#include <algorithm>
#include <cmath>

#include "store/company_scope.hpp"
#include "store/money_bounds.hpp"

namespace cq {

namespace {

bool summary_matches(const DocumentSummary& s, const Document& d) {
    bool same = true;
    for_each_summary_field([&](const auto& field) { same = same && s.*field.summary == d.*field.document; });
    return same;
}

// "118000.50" and "1,18,000.50": the grand total as it is typed and as it is shown.
void add_amount(std::string& out, double rupees) {
    const std::int64_t p = bounded_paise(rupees);
    const std::int64_t whole = (p < 0 ? -p : p) / 100, cents = (p < 0 ? -p : p) % 100;
    const std::string digits = std::to_string(whole);
    const std::string fraction = std::string(cents < 10 ? "0" : "") + std::to_string(cents);
    out += digits + "." + fraction + "\n";
    std::string grouped;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        grouped += digits[i];
        const std::size_t left = n - 1 - i;  // digits after this one
        if (left == 3 || (left > 3 && left % 2 == 1)) grouped += ',';
    }
    out += grouped + "." + fraction;
}

}  // namespace

std::string search_text_of(const Document& d) {
    std::string out;
    auto line = [&](std::string_view text) {
        for (char c : text)
            if (c != '\n') out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        out += '\n';
    };
    line(d.invoice_number);
    line(d.customer_name);
    line(d.customer_gstin);
    line(d.customer_phone);
    line(digits_of(d.customer_phone));
    for (const DocumentItem& item : d.items) line(item.description);
    add_amount(out, d.grand_total);
    return out;
}

std::string digits_of(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

namespace {

DocumentIndex::Entry entry_of(const Document& d) {
    DocumentIndex::Entry e;
    for_each_summary_field([&](const auto& field) { e.summary.*field.summary = d.*field.document; });
    e.search_text = search_text_of(d);
    e.date = date_key(d.date);
    return e;
}

std::int64_t paise(double rupees) { return bounded_paise(rupees); }

}  // namespace

// Saturating: stores written before amounts were bounded may hold any figure.
PaiseTotals& PaiseTotals::operator+=(const PaiseTotals& o) {
    taxable = add_paise(taxable, o.taxable);
    tax = add_paise(tax, o.tax);
    grand_total = add_paise(grand_total, o.grand_total);
    return *this;
}

PaiseTotals PaiseTotals::operator-(const PaiseTotals& o) const {
    return {sub_paise(taxable, o.taxable), sub_paise(tax, o.tax), sub_paise(grand_total, o.grand_total)};
}

PaiseTotals totals_of(const DocumentSummary& s) {
    if (s.status == "Cancelled" || s.status == "Draft") return {};
    return {paise(s.total_taxable), paise(s.total_tax), paise(s.grand_total)};
}

std::uint32_t date_key(std::string_view date) {
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return 0;
    std::uint32_t key = 0;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (date[i] < '0' || date[i] > '9') return 0;
        key = key * 10 + static_cast<std::uint32_t>(date[i] - '0');
    }
    return key;
}

void DocumentIndex::update(const AppData& data) {
    const std::string_view active = cq::active_company(data);
    bool changed = active != active_company_;
    active_company_ = active;
    const std::vector<Document>& docs = data.documents;
    if (entries_.size() != docs.size()) {
        changed = true;
        entries_.resize(docs.size());
    }
    for (std::size_t i = 0; i < docs.size(); ++i) {
        if (summary_matches(entries_[i].summary, docs[i]) && entries_[i].search_text == search_text_of(docs[i]))
            continue;
        entries_[i] = entry_of(docs[i]);
        changed = true;
    }
    if (changed) rebuild_groups();
}

void DocumentIndex::update_after(const AppData& data, const DocumentsShape& shape) {
    const std::vector<Document>& docs = data.documents;
    if (cq::active_company(data) != active_company_) {
        update(data);
        return;
    }
    if (shape.removed()) {
        // Removals alone are followed; mixed with puts, positions recorded
        // before a removal no longer hold.
        const bool only_removed = shape.replaced.empty() && docs.size() + shape.dropped.size() == entries_.size();
        if (!only_removed) {
            update(data);
            return;
        }
        for (std::size_t position : shape.dropped) remove_at(static_cast<std::uint32_t>(position));
        return;
    }
    if (docs.size() < entries_.size()) {
        update(data);
        return;
    }
    for (std::size_t position : shape.replaced) {
        Entry fresh = entry_of(docs[position]);
        const DocumentSummary& old = entries_[position].summary;
        const bool regrouped = fresh.date != entries_[position].date || fresh.summary.company_id != old.company_id ||
                               fresh.summary.doc_type != old.doc_type;
        const PaiseTotals delta = totals_of(fresh.summary) - totals_of(old);
        const auto at = static_cast<std::uint32_t>(position);
        remove_number(at);
        if (regrouped) {
            remove_from_groups(at);
            entries_[position] = std::move(fresh);
            add_to_groups(at);
            continue;
        }
        entries_[position] = std::move(fresh);
        add_number(at);
        if (delta != PaiseTotals{}) shift_totals(at, delta);
    }
    for (std::size_t position = entries_.size(); position < docs.size(); ++position) {
        entries_.push_back(entry_of(docs[position]));
        add_to_groups(static_cast<std::uint32_t>(position));
    }
}

std::uint64_t DocumentIndex::number_hash(std::string_view company, std::string_view type, std::string_view number) {
    std::string key;
    key.reserve(company.size() + type.size() + number.size() + 2);
    key += company;
    key += '\n';
    key += type;
    key += '\n';
    for (char c : number) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return std::hash<std::string>{}(key);
}

void DocumentIndex::add_number(std::uint32_t position) {
    const DocumentSummary& s = entries_[position].summary;
    if (s.invoice_number.empty()) return;
    numbers_.emplace(number_hash(company_of(s), s.doc_type, s.invoice_number), position);
}

void DocumentIndex::remove_number(std::uint32_t position) {
    const DocumentSummary& s = entries_[position].summary;
    if (s.invoice_number.empty()) return;
    const auto [first, last] = numbers_.equal_range(number_hash(company_of(s), s.doc_type, s.invoice_number));
    for (auto it = first; it != last; ++it)
        if (it->second == position) {
            numbers_.erase(it);
            return;
        }
}

std::size_t DocumentIndex::place_in(const Group& g, std::uint32_t position) const {
    // Date first, then position.
    const std::uint32_t date = entries_[position].date;
    const auto at = std::lower_bound(g.order.begin(), g.order.end(), position, [&](std::uint32_t other, std::uint32_t) {
        const std::uint32_t other_date = entries_[other].date;
        return other_date < date || (other_date == date && other < position);
    });
    return static_cast<std::size_t>(at - g.order.begin());
}

template <class F>
void DocumentIndex::for_groups_of(std::uint32_t position, F&& f) {
    const DocumentSummary& s = entries_[position].summary;
    f(company_key(company_of(s), ""));
    if (!s.doc_type.empty()) f(company_key(company_of(s), s.doc_type));
}

void DocumentIndex::shift_totals(std::uint32_t position, const PaiseTotals& delta) {
    for_groups_of(position, [&](const std::string& key) {
        auto it = groups_.find(key);
        if (it == groups_.end()) return;
        Group& g = it->second;
        for (std::size_t k = place_in(g, position) + 1; k < g.running.size(); ++k) g.running[k] += delta;
    });
}

void DocumentIndex::add_to_groups(std::uint32_t position) {
    const PaiseTotals adds = totals_of(entries_[position].summary);
    for_groups_of(position, [&](const std::string& key) {
        Group& g = groups_[key];
        const std::size_t k = place_in(g, position);
        g.order.insert(g.order.begin() + static_cast<std::ptrdiff_t>(k), position);
        g.running.insert(g.running.begin() + static_cast<std::ptrdiff_t>(k) + 1, g.running[k]);
        for (std::size_t r = k + 1; r < g.running.size(); ++r) g.running[r] += adds;
    });
    add_number(position);
}

void DocumentIndex::remove_from_groups(std::uint32_t position) {
    const PaiseTotals takes = totals_of(entries_[position].summary);
    for_groups_of(position, [&](const std::string& key) {
        auto it = groups_.find(key);
        if (it == groups_.end()) return;
        Group& g = it->second;
        const std::size_t k = place_in(g, position);
        if (k == g.order.size() || g.order[k] != position) return;
        g.order.erase(g.order.begin() + static_cast<std::ptrdiff_t>(k));
        g.running.erase(g.running.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        for (std::size_t r = k + 1; r < g.running.size(); ++r) g.running[r] = g.running[r] - takes;
        if (g.order.empty()) groups_.erase(it);
    });
}

void DocumentIndex::remove_at(std::uint32_t position) {
    remove_number(position);
    remove_from_groups(position);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(position));
    // Every later document moves one place up; the orders keep their sequence.
    for (auto& [key, g] : groups_)
        for (std::uint32_t& at : g.order)
            if (at > position) --at;
    for (auto& [hash, at] : numbers_)
        if (at > position) --at;
}

const DocumentIndex::Group* DocumentIndex::group(std::string_view company, std::string_view type) const {
    auto it = groups_.find(company_key(company, type));
    return it == groups_.end() ? nullptr : &it->second;
}

void DocumentIndex::rebuild_groups() {
    ++full_builds_;
    // Date first, then position: one 64-bit key per document sorts both.
    std::vector<std::uint64_t> keys(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        keys[i] = (static_cast<std::uint64_t>(entries_[i].date) << 32) | static_cast<std::uint32_t>(i);
    }
    std::sort(keys.begin(), keys.end());

    groups_.clear();
    numbers_.clear();
    numbers_.reserve(entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i) add_number(i);
    // Few companies and types: find a document's groups by a short search
    // instead of building a key for each document.
    struct Slot {
        std::string_view company, type;
        Group* group;
    };
    std::vector<Slot> slots;
    auto group_for = [&](std::string_view company, std::string_view type) -> Group& {
        for (const Slot& slot : slots)
            if (slot.company == company && slot.type == type) return *slot.group;
        Group& group = groups_[company_key(company, type)];
        slots.push_back({company, type, &group});
        return group;
    };
    for (std::uint64_t key : keys) {
        const auto position = static_cast<std::uint32_t>(key & 0xffffffffu);
        const DocumentSummary& s = entries_[position].summary;
        const std::string& company = s.company_id.empty() ? active_company_ : s.company_id;
        const PaiseTotals adds = totals_of(s);
        auto add = [&](Group& group) {
            group.order.push_back(position);
            PaiseTotals next = group.running.back();
            next += adds;
            group.running.push_back(next);
        };
        add(group_for(company, ""));
        if (!s.doc_type.empty()) add(group_for(company, s.doc_type));
    }
}

}  // namespace cq
