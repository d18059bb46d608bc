// The document register's filters, for the register export: the active
// company's documents in store order, kept by date range, type, status and a
// search text.
#pragma once

#include <string>
#include <vector>

#include "store/records.hpp"

namespace cq {

struct RegisterFilter {
    std::string from, to;  // "YYYY-MM-DD", inclusive; empty: open
    std::string type;      // doc_type; empty: all
    std::string status;    // exact status; empty: all
    std::string search;    // contained in the number or the party name, letters A-Z without case
};

// Pointers into `data.documents`: valid while the caller holds the store's lock.
std::vector<const Document*> filter_register(const AppData& data, const RegisterFilter& filter);

}  // namespace cq
