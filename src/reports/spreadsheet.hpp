// Report tables as an Excel workbook (.xlsx), one sheet per table: a bold
// heading row, the rows with numbers as numbers (money formatted with two
// decimals), then the footer row in bold. Every number cell holds the exact
// text number_text gives it: a money cell its paise ("90491.54").
#pragma once

#include <span>
#include <string>

#include "reports/table.hpp"

namespace cq {

// The bytes of the .xlsx file. The library writes files only, so the
// workbook goes through a file of its own in the system's temporary folder,
// removed before returning. Throws std::runtime_error when it cannot be written.
std::string to_xlsx(std::span<const Table> tables);

}  // namespace cq
