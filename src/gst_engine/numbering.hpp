// Document numbers: one series per document type, company and financial
// year, each with its own counter kept in the store (number_series), and the
// rules a number must meet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/document_index.hpp"
#include "store/records.hpp"

namespace cq {

// The prefix followed by the counter, zero-padded to at least four digits:
// ("BILL-2026-", 1) -> "BILL-2026-0001", ("INV-", 12345) -> "INV-12345".
std::string number_text(std::string_view prefix, std::uint64_t counter);

// The numbers of one document type of one company in one financial year.
struct Series {
    std::string_view doc_type;
    const Profile& company;
    int fy_start_year;
};

// The series a document is numbered in: its type, its own company and the
// financial year of its date (today's, from the local calendar, when the date
// does not parse).
Series series_of(const Document& doc, const AppData& data, std::string_view today);

// The number the next server-numbered document of the series would receive:
// the first counter value from the series' own counter whose number no
// document of the series holds. A series without a counter yet (a store
// written before series had counters, or a new year) starts after the
// highest number its documents hold, or at 1.
// `index`, when given, is the index of data's documents as they are: numbers
// are then looked up in it rather than by reading every document.
std::string preview_number(const Series& series, const AppData& data, const DocumentIndex* index = nullptr);

enum class NumberOutcome {
    kept,       // the document's own number stays (or a draft stays unnumbered); the counter is untouched
    assigned,   // an empty number was filled from the counter
    consumed,   // a new document brought the previewed number: the counter moved past it
    exhausted,  // the counter is at its maximum and cannot hand out another number
    too_long,   // the next number would be longer than kGstNumberMax characters
};

// Numbers a document being saved (call under the store's write lock).
// An empty invoice_number of an issued document is filled with the preview,
// and the series' counter moves past it. A new document (one that arrived
// without an id) whose number equals the current preview takes that number
// the same way, so editors that fill in the preview do not hand the same
// number out twice. A draft takes no number: an empty one stays empty, and a
// new draft that brings the preview is stored without it (it is numbered
// when issued). On `exhausted` and `too_long` nothing has changed.
// The counter moves in `counters` (the store's number_series).
NumberOutcome assign_number(Document& doc, const Series& series, const AppData& data,
                            std::vector<NumberSeries>& counters, bool is_new, const DocumentIndex* index = nullptr);

// The refusal for a `too_long` outcome: names the prefix to shorten.
std::string too_long_message(const Series& series, const AppData& data);

// Another stored document (not of this id) of the same type, company and
// financial year with the same number, letters A-Z compared without case ("SHOP-7" holds
// "shop-7"), or nullptr.
const Document* number_holder(const Document& doc, const AppData& data, const DocumentIndex* index = nullptr);

// The GST portal's form of numbers that go into GST returns: 1 to 16
// characters of A-Z, a-z, 0-9, "/" and "-". Saving refuses a number of
// another form and the GSTR-1 report warns of one.
bool valid_gst_number(std::string_view number);
inline constexpr std::size_t kGstNumberMax = 16;
// The fewest digits a counter is written with.
inline constexpr std::size_t kCounterDigits = 4;

// Why a company's invoice_prefix cannot make sale invoice numbers of that
// form (characters outside the form, or fewer than four characters left for
// the counter once "{FY}" is written as "26-27"), or nullopt when it can.
std::optional<std::string> invoice_prefix_problem(std::string_view prefix);

}  // namespace cq
