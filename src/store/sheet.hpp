// A sheet of rows as read from a CSV file or a workbook (reports/sheet_read.hpp):
// every cell the text it holds.
#pragma once

#include <string>
#include <vector>

namespace cq {

struct Sheet {
    // The rows top to bottom, each its cells left to right; a row of a
    // workbook holds empty texts for the cells it skips.
    std::vector<std::vector<std::string>> rows;
};

}  // namespace cq
