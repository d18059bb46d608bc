// The documents a portal file left out, as the check and file answers list
// them: id, number and each problem.
#pragma once

#include <nlohmann/json.hpp>

#include "reports/eway_bill_file.hpp"

namespace cq {

inline nlohmann::ordered_json rejected_documents_json(const EwayBillFile& file) {
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    for (const EwayDocProblems& d : file.rejected)
        documents.push_back({{"id", d.doc_id}, {"number", d.number}, {"problems", d.problems}});
    return documents;
}

}  // namespace cq
