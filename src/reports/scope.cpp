#include "reports/scope.hpp"

#include "store/document_index.hpp"

namespace cq {

std::vector<const Document*> period_documents(const AppData& data, const DocumentIndex* index, std::string_view from,
                                              std::string_view to) {
    std::vector<const Document*> out;
    if (index == nullptr) {
        out.reserve(data.documents.size());
        for (const Document& doc : data.documents) out.push_back(&doc);
        return out;
    }
    const std::vector<std::uint32_t> positions = index->period_positions(active_company(data), from, to);
    out.reserve(positions.size());
    for (std::uint32_t at : positions)
        if (at < data.documents.size()) out.push_back(&data.documents[at]);
    return out;
}

}  // namespace cq
