#include "gst_engine/numbering.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "gst_engine/doc_types.hpp"
#include "gst_engine/financial_year.hpp"
#include "gst_engine/text_fold.hpp"
#include "store/company_scope.hpp"

namespace cq {
namespace {

constexpr std::uint64_t kCounterMax = std::numeric_limits<std::uint64_t>::max();

bool gst_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-';
}

// The counter value a number of the series carries: the digits after the
// prefix, or nullopt for a number of another form.
std::optional<std::uint64_t> counter_in(std::string_view number, std::string_view prefix) {
    if (!number.starts_with(prefix) || number.size() == prefix.size()) return std::nullopt;
    const std::string_view digits = number.substr(prefix.size());
    if (digits.size() > 19 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

const NumberSeries* stored_series(const Series& series, const AppData& data, std::string_view year) {
    for (const NumberSeries& s : data.number_series)
        if (s.company_id == series.company.id && s.doc_type == series.doc_type && s.financial_year == year) return &s;
    return nullptr;
}

bool in_series(const Document& d, const Series& series, const AppData& data) {
    return d.doc_type == series.doc_type && company_of(d, data) == series.company.id &&
           financial_year_of(d.date, "") == series.fy_start_year;
}

// The first counter value from the series' counter whose number is free in
// the series; nullopt when the counter would run past its maximum.
std::optional<std::uint64_t> free_counter(const Series& series, const AppData& data, const DocumentIndex* index) {
    const std::string prefix = prefix_of(series.doc_type, series.company, series.fy_start_year);
    const NumberSeries* stored = stored_series(series, data, financial_year_label(series.fy_start_year));
    // The usual case: the series' counter names a free number. Looking for
    // that one number costs a comparison per document and builds nothing.
    if (stored) {
        std::uint64_t counter = stored->next;
        for (int tries = 0; tries < 4; ++tries) {
            const std::string text = number_text(prefix, counter);
            auto holds = [&](const Document& d) { return d.invoice_number == text && in_series(d, series, data); };
            const bool taken = index
                                   ? index->any_number_holder(series.company.id, series.doc_type, text,
                                                              [&](std::size_t at) { return holds(data.documents[at]); })
                                   : std::any_of(data.documents.begin(), data.documents.end(), holds);
            if (!taken) return counter;
            if (counter == kCounterMax) return std::nullopt;
            ++counter;
        }
    }
    std::unordered_set<std::string_view> used;
    std::uint64_t highest = 0;
    for (const Document& d : data.documents) {
        if (!in_series(d, series, data)) continue;
        const std::optional<std::uint64_t> held = counter_in(d.invoice_number, prefix);
        if (!held) continue;
        used.insert(d.invoice_number);
        highest = std::max(highest, *held);
    }
    if (!stored && highest == kCounterMax) return std::nullopt;
    std::uint64_t counter = stored ? stored->next : highest + 1;
    while (used.contains(number_text(prefix, counter))) {
        if (counter == kCounterMax) return std::nullopt;
        ++counter;
    }
    return counter;
}

void advance_series(const Series& series, std::vector<NumberSeries>& counters, std::uint64_t next) {
    const std::string year = financial_year_label(series.fy_start_year);
    for (NumberSeries& s : counters)
        if (s.company_id == series.company.id && s.doc_type == series.doc_type && s.financial_year == year) {
            s.next = next;
            return;
        }
    counters.push_back(NumberSeries{series.company.id, std::string(series.doc_type), year, next});
}

}  // namespace

std::string number_text(std::string_view prefix, std::uint64_t counter) {
    std::string digits = std::to_string(counter);
    std::string out(prefix);
    if (digits.size() < kCounterDigits) out.append(kCounterDigits - digits.size(), '0');
    out += digits;
    return out;
}

Series series_of(const Document& doc, const AppData& data, std::string_view today) {
    return Series{doc.doc_type, company_profile(data, company_of(doc, data)), financial_year_of(doc.date, today)};
}

std::string preview_number(const Series& series, const AppData& data, const DocumentIndex* index) {
    const std::string prefix = prefix_of(series.doc_type, series.company, series.fy_start_year);
    return number_text(prefix, free_counter(series, data, index).value_or(kCounterMax));
}

NumberOutcome assign_number(Document& doc, const Series& series, const AppData& data,
                            std::vector<NumberSeries>& counters, bool is_new, const DocumentIndex* index) {
    if (!doc.invoice_number.empty() && !is_new) return NumberOutcome::kept;
    const bool draft = doc.status == "Draft";
    if (draft && doc.invoice_number.empty()) return NumberOutcome::kept;
    const std::optional<std::uint64_t> counter = free_counter(series, data, index);
    const std::string preview =
        number_text(prefix_of(series.doc_type, series.company, series.fy_start_year), counter.value_or(kCounterMax));
    NumberOutcome outcome = NumberOutcome::kept;
    if (doc.invoice_number.empty()) outcome = NumberOutcome::assigned;
    else if (doc.invoice_number == preview) outcome = NumberOutcome::consumed;
    if (outcome == NumberOutcome::kept) return outcome;
    if (draft) {
        // The preview was only shown: the draft is numbered when it is issued.
        doc.invoice_number.clear();
        return NumberOutcome::kept;
    }

    // Wrapping to 0 would hand out numbers again.
    if (!counter || *counter == kCounterMax) return NumberOutcome::exhausted;
    if (preview.size() > kGstNumberMax) return NumberOutcome::too_long;
    doc.invoice_number = preview;
    advance_series(series, counters, *counter + 1);
    return outcome;
}

std::string too_long_message(const Series& series, const AppData& data) {
    const DocType* type = find_doc_type(series.doc_type);
    const bool own_prefix = type == nullptr || type->series.empty();
    const std::string prefix =
        own_prefix ? series.company.invoice_prefix : prefix_of(series.doc_type, series.company, series.fy_start_year);
    const std::string next = preview_number(series, data);
    return "The next number " + next + " would be longer than " + std::to_string(kGstNumberMax) +
           " characters: shorten the prefix \"" + prefix + "\"" +
           (own_prefix ? " in the company's invoice prefix" : "");
}

const Document* number_holder(const Document& doc, const AppData& data, const DocumentIndex* index) {
    const std::string_view company = company_of(doc, data);
    // Numbers are unique within a financial year: a series without {FY} in
    // its prefix starts again at 0001 each year.
    const int year = financial_year_of(doc.date, "");
    auto holds = [&](const Document& other) {
        return same_ignoring_ascii_case(other.invoice_number, doc.invoice_number) && other.doc_type == doc.doc_type &&
               other.id != doc.id && company_of(other, data) == company && financial_year_of(other.date, "") == year;
    };
    if (index) {
        const Document* found = nullptr;
        index->any_number_holder(company, doc.doc_type, doc.invoice_number, [&](std::size_t at) {
            if (!holds(data.documents[at])) return false;
            found = &data.documents[at];
            return true;
        });
        return found;
    }
    for (const Document& other : data.documents)
        if (holds(other)) return &other;
    return nullptr;
}

bool valid_gst_number(std::string_view number) {
    return !number.empty() && number.size() <= kGstNumberMax && std::all_of(number.begin(), number.end(), gst_char);
}

std::optional<std::string> invoice_prefix_problem(std::string_view prefix) {
    // Any financial year gives the same length and characters.
    Profile company{};
    company.invoice_prefix = std::string(prefix);
    const std::string written = prefix_of("sale_invoice", company, 2026);
    if (!std::all_of(written.begin(), written.end(), gst_char))
        return "invoice_prefix may hold only A-Z, a-z, 0-9, / and - (and {FY} for the financial year)";
    if (written.size() + kCounterDigits > kGstNumberMax)
        return "invoice_prefix is too long: it must leave " + std::to_string(kCounterDigits) + " of the number's " +
               std::to_string(kGstNumberMax) + " characters for the counter";
    return std::nullopt;
}

}  // namespace cq
