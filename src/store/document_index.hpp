// The document index: a compact summary of every document (no lines, no
// addresses) and, per company and per company and type, the positions of its
// documents in date order with running totals. The store keeps it beside the
// documents and brings it up to date at the end of every write, under the same
// lock, so a register page costs the page and not the store.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "store/derived_index.hpp"
#include "store/document_write.hpp"
#include "store/records.hpp"

namespace cq {

// The values of a document a register row and a search need.
struct DocumentSummary {
    std::string id, doc_type, invoice_number, date, company_id, customer_name, customer_gstin, status;
    double total_taxable = 0, total_tax = 0, grand_total = 0;
    bool synced = false;
    bool operator==(const DocumentSummary&) const = default;
};

// One summary member and the document member it copies, under its JSON key.
template <class T>
struct SummaryField {
    std::string_view key;
    T DocumentSummary::*summary;
    T Document::*document;
};

// The summary's fields, in the order its JSON form lists them.
inline const auto& summary_fields() {
    using S = DocumentSummary;
    using D = Document;
    static const auto f =
        std::make_tuple(SummaryField<std::string>{"id", &S::id, &D::id},
                        SummaryField<std::string>{"doc_type", &S::doc_type, &D::doc_type},
                        SummaryField<std::string>{"invoice_number", &S::invoice_number, &D::invoice_number},
                        SummaryField<std::string>{"date", &S::date, &D::date},
                        SummaryField<std::string>{"company_id", &S::company_id, &D::company_id},
                        SummaryField<std::string>{"customer_name", &S::customer_name, &D::customer_name},
                        SummaryField<std::string>{"customer_gstin", &S::customer_gstin, &D::customer_gstin},
                        SummaryField<std::string>{"status", &S::status, &D::status},
                        SummaryField<double>{"total_taxable", &S::total_taxable, &D::total_taxable},
                        SummaryField<double>{"total_tax", &S::total_tax, &D::total_tax},
                        SummaryField<double>{"grand_total", &S::grand_total, &D::grand_total},
                        SummaryField<bool>{"synced", &S::synced, &D::synced});
    return f;
}

template <class F>
void for_each_summary_field(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, summary_fields());
}

// Money of the index in whole paise, so that running totals subtract exactly.
struct PaiseTotals {
    std::int64_t taxable = 0, tax = 0, grand_total = 0;
    PaiseTotals& operator+=(const PaiseTotals& o);
    PaiseTotals operator-(const PaiseTotals& o) const;
    bool operator==(const PaiseTotals&) const = default;
};

// What a document adds to the totals: nothing when it is a draft (never
// issued) or cancelled (no supply).
PaiseTotals totals_of(const DocumentSummary& s);

// What the register's search looks in, in lower case, one field per line:
// number, party, GSTIN, phone as typed and its digits alone, each line's
// description, and the grand total as typed ("1180.00") and as shown
// ("1,180.00").
std::string search_text_of(const Document& d);
// The digits of a text alone ("98765 43210" gives "9876543210").
std::string digits_of(std::string_view text);

// "YYYY-MM-DD" as the number YYYYMMDD; 0 for any other text.
std::uint32_t date_key(std::string_view date);

class DocumentIndex final : public DerivedIndex {
public:
    struct Entry {
        DocumentSummary summary;
        std::string search_text;  // search_text_of the document
        std::uint32_t date = 0;   // date_key of summary.date
        bool operator==(const Entry&) const = default;
    };
    // The documents of one company (and type): positions into entries(),
    // ascending by date and then by position (creation order), with running
    // totals: running[i] sums the first i of `order`.
    struct Group {
        std::vector<std::uint32_t> order;
        std::vector<PaiseTotals> running{PaiseTotals{}};
        bool operator==(const Group&) const = default;
    };

    DocumentIndex() = default;
    explicit DocumentIndex(const AppData& data) { update(data); }

    // Brings the index in line with `data` (documents and active company),
    // whatever changed. Cheap when nothing did: one comparison per document.
    void update(const AppData& data);

    // The same after a recorded write (see document_write.hpp), at a cost
    // that grows with the change: documents put anew where they stand (a new
    // date, company or type moves them between groups) or added at the end
    // update their groups in place, and removals take the document out and
    // move the later positions up; a removal mixed with puts in one write,
    // or a change of the active company, is left to update().
    void update_after(const AppData& data, const DocumentsShape& shape);

    // As a store's index: update() and update_after().
    void on_write(const AppData& data) override { update(data); }
    void on_recorded_write(const AppData& data, const ChangeNotes&, const DocumentsShape& shape) override {
        update_after(data, shape);
    }

    const std::vector<Entry>& entries() const { return entries_; }
    // The active company (active_company_id, or the profile's id when that is
    // empty): the one a document with an empty company_id belongs to.
    const std::string& active_company() const { return active_company_; }
    // The group of `company`'s documents of `type` ("" for every type); null
    // when it has none.
    const Group* group(std::string_view company, std::string_view type) const;

    // Calls f(position) for each document that may hold `number` (compared
    // ignoring ASCII case) in `company`'s documents of `type`, until f
    // answers true; answers whether one did. Positions are found by a hash of
    // the three, so f must check the document itself.
    template <class F>
    bool any_number_holder(std::string_view company, std::string_view type, std::string_view number, F&& f) const {
        const auto [first, last] = numbers_.equal_range(number_hash(company, type, number));
        for (auto it = first; it != last; ++it)
            if (f(static_cast<std::size_t>(it->second))) return true;
        return false;
    }

    // How many times the groups were built over every document: once per
    // update() that found a change, and for each write update_after() could
    // not follow (a removal mixed with puts, a change of the active company).
    std::size_t full_builds() const { return full_builds_; }

    // Two indexes hold the same (however often each was built).
    bool operator==(const DocumentIndex& o) const {
        return entries_ == o.entries_ && active_company_ == o.active_company_ && groups_ == o.groups_ &&
               numbers_ == o.numbers_;
    }

private:
    static std::uint64_t number_hash(std::string_view company, std::string_view type, std::string_view number);
    void add_number(std::uint32_t position);
    void remove_number(std::uint32_t position);
    void rebuild_groups();
    // Puts entry `position` into its groups (by date, then position), or
    // takes it out of them, with the running totals after it.
    void add_to_groups(std::uint32_t position);
    void remove_from_groups(std::uint32_t position);
    // Takes out the document at `position` and moves every later one up.
    void remove_at(std::uint32_t position);
    // Where entry `position` stands, or would stand, in a group's order.
    std::size_t place_in(const Group& g, std::uint32_t position) const;
    // f(key) for the two groups of entry `position` (company, company and type).
    template <class F>
    void for_groups_of(std::uint32_t position, F&& f);
    // Moves the running totals of entry `position` by `delta`.
    void shift_totals(std::uint32_t position, const PaiseTotals& delta);
    const std::string& company_of(const DocumentSummary& s) const {
        return s.company_id.empty() ? active_company_ : s.company_id;
    }

    std::vector<Entry> entries_;  // one per document, in the store's order
    std::string active_company_;
    std::map<std::string, Group, std::less<>> groups_;               // key: company '\n' type
    std::unordered_multimap<std::uint64_t, std::uint32_t> numbers_;  // number_hash -> position
    std::size_t full_builds_ = 0;
};

}  // namespace cq
