// Reading a sheet of rows: CSV with libcsv, an Excel workbook (.xlsx) with
// libzip for the archive and expat for its XML parts. Every cell comes back as
// the text it holds; what a cell means is decided by whoever reads the rows.
#pragma once

#include <cstddef>
#include <string_view>

#include "store/sheet.hpp"

namespace cq {

enum class SheetFormat { csv, xlsx };

// The most bytes of a sheet taken in, and of any one part of a workbook once
// inflated (an archive that inflates beyond is refused).
inline constexpr std::size_t kMaxSheetBytes = 64u << 20;
inline constexpr std::size_t kMaxWorkbookPartBytes = 256u << 20;

// CSV as spreadsheet programs save it: UTF-8 (a byte-order mark is dropped),
// fields quoted with doubled quotes, lines ended by CRLF or LF, separated by
// commas, or by semicolons or tabs when the first line holds more of those.
// A leading single quote that guards a text starting with = + - @ (as the
// program's own exports write it) is taken off. Refused (Failure): text that
// is not UTF-8, a quote left open or standing inside an unquoted field.
Sheet read_csv(std::string_view bytes);

// The first worksheet of the workbook, its cells as text: shared and inline
// strings as written, numbers as the digits the file holds ("18", "0.25")
// except those a percentage style shows, which read as shown (0.18 as
// "18%"), TRUE/FALSE for booleans. Refused (Failure): anything that is not a workbook.
Sheet read_xlsx(std::string_view bytes);

Sheet read_sheet(std::string_view bytes, SheetFormat format);

}  // namespace cq
