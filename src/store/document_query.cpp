#include "store/document_query.hpp"

#include <algorithm>

#include "store/json_write.hpp"

namespace cq {

namespace {

std::string lower_ascii(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

// The part of `order` whose dates lie within the query's bounds.
std::pair<std::size_t, std::size_t> date_range(const DocumentIndex& index, const DocumentIndex::Group& group,
                                               const DocumentQuery& query) {
    const auto& entries = index.entries();
    auto date_of = [&](std::uint32_t position) { return entries[position].date; };
    auto begin = group.order.begin(), end = group.order.end();
    if (!query.from.empty()) {
        const std::uint32_t from = date_key(query.from);
        begin = std::partition_point(begin, end, [&](std::uint32_t p) { return date_of(p) < from; });
    }
    if (!query.to.empty()) {
        const std::uint32_t to = date_key(query.to);
        end = std::partition_point(begin, end, [&](std::uint32_t p) { return date_of(p) <= to; });
    }
    return {static_cast<std::size_t>(begin - group.order.begin()), static_cast<std::size_t>(end - group.order.begin())};
}

void write_money(std::string& out, std::int64_t paise) { write_json_number(out, static_cast<double>(paise) / 100.0); }

void write_summary(std::string& out, const DocumentSummary& s) {
    char separator = '{';
    for_each_summary_field([&](const auto& field) {
        out += separator;
        separator = ',';
        write_json_string(out, field.key);
        out += ':';
        const auto& value = s.*field.summary;
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
            write_json_string(out, value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out += value ? "true" : "false";
        } else {
            write_json_number(out, value);
        }
    });
    out += '}';
}

}  // namespace

DocumentPage run_document_query(const DocumentIndex& index, const DocumentQuery& query) {
    DocumentPage page;
    const DocumentIndex::Group* group = index.group(index.active_company(), query.type);
    if (group == nullptr) return page;
    const auto range = date_range(index, *group, query);
    const std::size_t lo = range.first, hi = range.second;  // plain names: the lambda below captures them
    const auto& entries = index.entries();
    // The i-th document of the range in the order asked for.
    auto at = [&](std::size_t i) { return group->order[query.newest_first ? hi - 1 - i : lo + i]; };

    if (query.text.empty() && query.status.empty() && !query.keep) {
        page.total = hi - lo;
        page.totals = group->running[hi] - group->running[lo];
        for (std::size_t i = query.offset; i < page.total && page.items.size() < query.limit; ++i) {
            page.items.push_back(&entries[at(i)].summary);
        }
        return page;
    }

    // Fields are one per line in the search text: a text across lines matches none.
    if (query.text.find('\n') != std::string::npos) return page;
    std::string text = lower_ascii(query.text);
    // An amount may be typed as shown, with the rupee sign.
    if (text.rfind("\u20b9", 0) == 0) text.erase(0, std::string_view("\u20b9").size());
    // A phone number typed with blanks or dashes is found by its digits.
    const std::string digits = digits_of(text);
    const bool phone_like = digits.size() >= 4 && text.find_first_not_of("0123456789 +-()") == std::string::npos;
    for (std::size_t i = 0; i < hi - lo; ++i) {
        const std::uint32_t position = at(i);
        const DocumentIndex::Entry& e = entries[position];
        if (!query.status.empty() && e.summary.status != query.status) continue;
        if (query.keep && !query.keep(position)) continue;
        if (!text.empty() && e.search_text.find(text) == std::string::npos &&
            !(phone_like && e.search_text.find(digits) != std::string::npos))
            continue;
        if (page.total >= query.offset && page.items.size() < query.limit) page.items.push_back(&e.summary);
        ++page.total;
        page.totals += totals_of(e.summary);
    }
    return page;
}

std::string document_page_json(const DocumentPage& page, const SummaryMembers& more) {
    std::string out = "{\"total\":";
    out += std::to_string(page.total);
    out += ",\"totals\":{\"taxable\":";
    write_money(out, page.totals.taxable);
    out += ",\"tax\":";
    write_money(out, page.totals.tax);
    out += ",\"grand_total\":";
    write_money(out, page.totals.grand_total);
    out += "},\"items\":[";
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        if (i > 0) out += ',';
        write_summary(out, *page.items[i]);
        if (!more) continue;
        const std::string members = more(*page.items[i]);
        if (members.empty()) continue;
        out.pop_back();  // the summary's closing brace
        out += ',';
        out += members;
        out += '}';
    }
    out += "]}";
    return out;
}

}  // namespace cq
