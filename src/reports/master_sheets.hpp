// The master lists as sheets in the import's columns (store/master_columns.hpp):
// an empty template to fill in, or every record of a kind, so a sheet
// exported from one company imports into another.
#pragma once

#include "reports/table.hpp"
#include "store/master_columns.hpp"
#include "store/records.hpp"

namespace cq {

// The heading row alone.
Table master_template(MasterKind kind);

// One row per record, in the list's order. A product's opening stock is the
// active company's stock now, its value that stock at the purchase price.
Table master_table(const AppData& data, MasterKind kind);

}  // namespace cq
