/*
 * Selects the active company's documents that pass every filter that is set, in one pass over the
 * store's list, and returns pointers to them.
 */
#include "reports/register_filter.hpp"

#include <algorithm>

#include "reports/scope.hpp"

namespace cq {
namespace {

// Bytes of other UTF-8 letters pass through unchanged and must match exactly.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_folded(std::string_view text, std::string_view needle) {
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

}  // namespace

std::vector<const Document*> filter_register(const AppData& data, const RegisterFilter& f) {
    std::vector<const Document*> kept;
    for (const Document& doc : data.documents) {
        if (!of_active_company(doc, data)) continue;
        // Comparing the dates as text gives calendar order because YYYY-MM-DD puts the year first.
        if ((!f.from.empty() && doc.date < f.from) || (!f.to.empty() && doc.date > f.to)) continue;
        if ((!f.type.empty() && doc.doc_type != f.type) || (!f.status.empty() && doc.status != f.status)) continue;
        if (!f.search.empty() && !contains_folded(doc.invoice_number, f.search) &&
            !contains_folded(doc.customer_name, f.search))
            continue;
        kept.push_back(&doc);
    }
    return kept;
}

}  // namespace cq
