// Paged queries over the document index: the active company's documents,
// filtered, in date order, one page at a time, with the count and the totals
// of the whole filtered set.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "store/document_index.hpp"

namespace cq {

struct DocumentQuery {
    std::size_t limit = 50;
    std::size_t offset = 0;
    std::string text{};        // matched in number, party name and GSTIN, without regard to ASCII case
    std::string type{};        // doc_type, "" for every type
    std::string status{};      // exact status, "" for every status
    std::string from{}, to{};  // inclusive "YYYY-MM-DD" bounds, "" for none
    bool newest_first = true;
    // A further filter the caller's rules decide: keeps the document at this
    // position of the store (and of the index's entries). Empty: keeps all.
    std::function<bool(std::size_t position)> keep{};
};

struct DocumentPage {
    std::size_t total = 0;                      // documents matching the filters
    PaiseTotals totals;                         // of those matching, drafts and cancelled ones adding nothing
    std::vector<const DocumentSummary*> items;  // at most `limit`, from `offset`
};

// The page of `index` the query asks for. Without a text, status or `keep`
// filter the cost is the page's (the count and totals come from the running
// totals); with one, the summaries within the date range are scanned.
DocumentPage run_document_query(const DocumentIndex& index, const DocumentQuery& query);

// {"total":N,"totals":{"taxable":..,"tax":..,"grand_total":..},"items":[summaries]};
// `more` may add members (text without braces) to each summary.
using SummaryMembers = std::function<std::string(const DocumentSummary&)>;
std::string document_page_json(const DocumentPage& page, const SummaryMembers& more = {});

}  // namespace cq
