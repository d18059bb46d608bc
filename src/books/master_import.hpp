// Importing customers, suppliers or products from a sheet: the sheet's
// columns matched to fields by heading (the user may change the match), a
// preview of every row as it would be stored with its problems named beside
// it, and the import itself as one write that a restore can undo.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "store/master_columns.hpp"
#include "store/sheet.hpp"
#include "store/store.hpp"

namespace cq {

enum class DuplicateRule { skip, update };

struct ImportOptions {
    MasterKind kind = MasterKind::products;
    // The field a column fills, by the column's position (from 0), over the
    // match by heading; "" leaves the column out.
    std::map<std::size_t, std::string> columns;
    // A row that names a stored record (by GSTIN, barcode or name): left as
    // it is, or the record takes the row's filled cells.
    DuplicateRule duplicates = DuplicateRule::skip;
    // Rows with problems are left out rather than stopping the import.
    bool leave_out_invalid = false;
};

enum class RowAction { add, update, skip, leave_out, invalid };

struct ImportRow {
    std::size_t line = 0;  // its row in the sheet; the heading row is 1
    Party party;           // customers, suppliers: as it would be stored
    Product product;       // products: as it would be stored (stock: the opening stock)
    double opening_stock = 0;
    std::vector<std::string> problems;  // each one sentence naming the column
    std::vector<std::string> notes;     // what the import does that the row might not show
    std::string duplicate_of;           // the stored record's id
    std::string duplicate_by;           // "GSTIN", "barcode" or "name"
    RowAction action = RowAction::add;
};

struct ImportPreview {
    MasterKind kind = MasterKind::products;
    std::vector<std::string> headings;        // the sheet's heading row
    std::vector<std::string> fields;          // per column, the field it fills ("" none)
    std::vector<std::string> field_problems;  // the match itself: a field filled twice, no Name
    std::vector<ImportRow> rows;              // every row that holds anything, in sheet order
    std::size_t to_add = 0, to_update = 0, to_skip = 0, with_problems = 0, left_out = 0;
};

// The sheet's first row is its headings. Pure: reads `data` only.
ImportPreview preview_import(const AppData& data, const Sheet& sheet, const ImportOptions& options);

struct ImportDone {
    std::string undo_backup;  // the copy of the data before the import ("" when nothing changed)
    std::size_t added = 0, updated = 0, skipped = 0, left_out = 0;
};

// Imports the sheet as preview_import shows it, against the data as it is
// under the write lock, as one write: every row to add or update, or none.
// New products take their opening stock into the active company's stock
// ledger ("Opening stock"); a party's opening balance is its ledger's start.
// Before anything changes the data is kept in the backups folder as a
// "before-import" copy, which restoring undoes the import; without that copy
// nothing is imported. Refused (Failure, nothing changed): a problem of the
// match, a row with problems unless they are left out, the copy not kept.
ImportDone import_masters(Store& store, const Sheet& sheet, const ImportOptions& options);

std::string_view row_action_name(RowAction action);

}  // namespace cq
