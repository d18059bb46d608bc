#include "reports/sheet_read.hpp"

#include <csv.h>
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/utf8.hpp"
#include "store/failure_kind.hpp"

namespace cq {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw Failure(FailureKind::refused, message); }

// ---- CSV ----

struct CsvRows {
    Sheet sheet;
    std::vector<std::string> row;
};

void csv_field(void* text, std::size_t size, void* data) {
    auto& rows = *static_cast<CsvRows*>(data);
    std::string cell(static_cast<const char*>(text), size);
    if (cell.size() > 1 && cell[0] == '\'' && std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos)
        cell.erase(0, 1);
    rows.row.push_back(std::move(cell));
}

void csv_row_end(int, void* data) {
    auto& rows = *static_cast<CsvRows*>(data);
    rows.sheet.rows.push_back(std::move(rows.row));
    rows.row.clear();
}

unsigned char csv_delimiter(std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\n'));
    const auto count = [&](char c) { return std::count(first.begin(), first.end(), c); };
    const auto commas = count(','), semicolons = count(';'), tabs = count('\t');
    if (semicolons > commas && semicolons >= tabs) return ';';
    if (tabs > commas) return '\t';
    return ',';
}

// ---- XLSX ----

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// One part of the archive, inflated; nullopt when the archive has none of
// that name.
std::optional<std::string> zip_part(zip_t* archive, const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(archive, name.c_str(), 0, &st) != 0) return std::nullopt;
    if ((st.valid & ZIP_STAT_SIZE) == 0 || st.size > kMaxWorkbookPartBytes)
        refuse("The workbook's part " + name + " is too large to read");
    zip_file_t* file = zip_fopen_index(archive, st.index, 0);
    if (file == nullptr) refuse("The workbook's part " + name + " cannot be read");
    std::string data(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t got = data.empty() ? 0 : zip_fread(file, data.data(), data.size());
    zip_fclose(file);
    if (got < 0 || static_cast<std::size_t>(got) != data.size())
        refuse("The workbook's part " + name + " cannot be read");
    return data;
}

std::string_view local_name(const XML_Char* name) {
    std::string_view n(name);
    const std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// The value of the attribute with this local name ("id" finds "r:id"), or "".
std::string attribute(const XML_Char** attrs, std::string_view name) {
    for (int i = 0; attrs[i] != nullptr; i += 2)
        if (local_name(attrs[i]) == name) return attrs[i + 1];
    return {};
}

// Runs expat over one XML part with a handler object H that has
// start(name, attrs), end(name) and text(s, len).
template <class H>
void parse_xml(const std::string& xml, H& handler, const std::string& part) {
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), &XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(
        parser.get(),
        [](void* h, const XML_Char* name, const XML_Char** attrs) {
            static_cast<H*>(h)->start(local_name(name), attrs);
        },
        [](void* h, const XML_Char* name) { static_cast<H*>(h)->end(local_name(name)); });
    XML_SetCharacterDataHandler(parser.get(), [](void* h, const XML_Char* s, int len) {
        static_cast<H*>(h)->text(std::string_view(s, static_cast<std::size_t>(len)));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_ERROR)
        refuse("The workbook's part " + part + " is not valid XML: " + XML_ErrorString(XML_GetErrorCode(parser.get())));
}

// The first sheet of xl/workbook.xml: its relationship id.
struct WorkbookSheets {
    std::string first_id;
    void start(std::string_view name, const XML_Char** attrs) {
        if (name == "sheet" && first_id.empty()) first_id = attribute(attrs, "id");
    }
    void end(std::string_view) {}
    void text(std::string_view) {}
};

struct Relationships {
    std::map<std::string, std::string> target_of;
    void start(std::string_view name, const XML_Char** attrs) {
        if (name == "Relationship") target_of[attribute(attrs, "Id")] = attribute(attrs, "Target");
    }
    void end(std::string_view) {}
    void text(std::string_view) {}
};

// xl/sharedStrings.xml: each <si>, its <t> texts joined (rich runs), the
// phonetic guides (<rPh>) left out.
struct SharedStrings {
    std::vector<std::string> strings;
    bool in_text = false;
    int phonetic = 0;
    void start(std::string_view name, const XML_Char**) {
        if (name == "si") strings.emplace_back();
        else if (name == "rPh") ++phonetic;
        else if (name == "t" && phonetic == 0 && !strings.empty()) in_text = true;
    }
    void end(std::string_view name) {
        if (name == "t") in_text = false;
        else if (name == "rPh") --phonetic;
    }
    void text(std::string_view s) {
        if (in_text) strings.back() += s;
    }
};

// xl/styles.xml: which cell styles show their number as a percentage (the
// built-in formats 9 and 10, or a format of its own with "%" in it).
struct PercentStyles {
    std::vector<std::string> percent_formats{"9", "10"};
    std::vector<bool> percent;  // by cell style (the <c s="..."> index)
    bool in_cell_styles = false;
    void start(std::string_view name, const XML_Char** attrs) {
        if (name == "numFmt") {
            if (attribute(attrs, "formatCode").find('%') != std::string::npos)
                percent_formats.push_back(attribute(attrs, "numFmtId"));
        } else if (name == "cellXfs") {
            in_cell_styles = true;
        } else if (name == "xf" && in_cell_styles) {
            const std::string id = attribute(attrs, "numFmtId");
            percent.push_back(std::find(percent_formats.begin(), percent_formats.end(), id) != percent_formats.end());
        }
    }
    void end(std::string_view name) {
        if (name == "cellXfs") in_cell_styles = false;
    }
    void text(std::string_view) {}
};

// A number a percentage style shows: 0.18 as "18%".
std::string percent_text(const std::string& value) {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0') return value;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g%%", v * 100);
    return buf;
}

// The column (from 0) of a cell reference ("C12" -> 2); -1 when it has none.
long column_of(std::string_view ref) {
    long col = 0;
    std::size_t i = 0;
    for (; i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z'; ++i) col = col * 26 + (ref[i] - 'A' + 1);
    if (i == 0 || col > 16384) return -1;
    return col - 1;
}
long row_of(std::string_view ref) {
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') ++i;
    long row = 0;
    for (; i < ref.size() && ref[i] >= '0' && ref[i] <= '9'; ++i) row = row * 10 + (ref[i] - '0');
    return row > 1048576 ? 0 : row;
}

struct Worksheet {
    const std::vector<std::string>& shared;
    const std::vector<bool>& percent_style;
    Sheet sheet;
    long row = 0;     // 1-based row being read
    long column = 0;  // 0-based column of the cell being read
    std::string type, value;
    std::size_t style = 0;
    bool in_value = false, in_inline = false;
    int phonetic = 0;

    void start(std::string_view name, const XML_Char** attrs) {
        if (name == "row") {
            const long r = row_of(std::string("A") + attribute(attrs, "r"));
            row = r > 0 ? r : row + 1;
            column = 0;
        } else if (name == "c") {
            const long c = column_of(attribute(attrs, "r"));
            if (c >= 0) column = c;
            type = attribute(attrs, "t");
            style = std::strtoul(attribute(attrs, "s").c_str(), nullptr, 10);
            value.clear();
        } else if (name == "v") {
            in_value = true;
        } else if (name == "is") {
            in_inline = true;
        } else if (name == "rPh") {
            ++phonetic;
        } else if (name == "t" && in_inline && phonetic == 0) {
            in_value = true;
        }
    }
    void end(std::string_view name) {
        if (name == "v" || name == "t") in_value = false;
        else if (name == "is") in_inline = false;
        else if (name == "rPh") --phonetic;
        else if (name == "c") {
            put(cell_text());
            ++column;
        }
    }
    void text(std::string_view s) {
        if (in_value) value += s;
    }
    std::string cell_text() const {
        if (type == "s") {
            char* end = nullptr;
            const unsigned long i = std::strtoul(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || i >= shared.size())
                refuse("The workbook names a text it does not hold");
            return shared[i];
        }
        if (type == "b") return value == "1" ? "TRUE" : "FALSE";
        if ((type.empty() || type == "n") && style < percent_style.size() && percent_style[style])
            return percent_text(value);
        return value;
    }
    void put(std::string text) {
        if (text.empty() || row <= 0) return;
        auto& rows = sheet.rows;
        if (rows.size() < static_cast<std::size_t>(row)) rows.resize(static_cast<std::size_t>(row));
        auto& cells = rows[static_cast<std::size_t>(row - 1)];
        if (cells.size() <= static_cast<std::size_t>(column)) cells.resize(static_cast<std::size_t>(column) + 1);
        cells[static_cast<std::size_t>(column)] = std::move(text);
    }
};

// A relationship target as an archive name: relative to xl/, or absolute.
std::string part_name(const std::string& target) {
    if (target.starts_with("/")) return target.substr(1);
    return "xl/" + target;
}

}  // namespace

Sheet read_csv(std::string_view bytes) {
    if (bytes.size() > kMaxSheetBytes) refuse("The sheet is too large to import");
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (!valid_utf8(bytes)) refuse("The sheet is not UTF-8 text: save it as \"CSV UTF-8\" and import that file");
    csv_parser parser;
    // Strict: a quote inside a field that does not start with one, or a
    // quote left open at the end, is refused rather than guessed at.
    if (csv_init(&parser, CSV_APPEND_NULL | CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_delim(&parser, csv_delimiter(bytes));
    CsvRows rows;
    const bool parsed = csv_parse(&parser, bytes.data(), bytes.size(), csv_field, csv_row_end, &rows) == bytes.size();
    const bool finished = parsed && csv_fini(&parser, csv_field, csv_row_end, &rows) == 0;
    csv_free(&parser);
    if (!finished)
        refuse("The sheet is not valid CSV: a quote in row " + std::to_string(rows.sheet.rows.size() + 1) +
               " is not closed, or stands inside a field (a field holding quotes must be quoted, its quotes doubled)");
    return std::move(rows.sheet);
}

Sheet read_xlsx(std::string_view bytes) {
    if (bytes.size() > kMaxSheetBytes) refuse("The sheet is too large to import");
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) throw std::bad_alloc();
    ZipHandle archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        refuse("The file is not an Excel workbook (.xlsx)");
    }
    const std::optional<std::string> workbook = zip_part(archive.get(), "xl/workbook.xml");
    if (!workbook) refuse("The file is not an Excel workbook (.xlsx)");
    WorkbookSheets sheets;
    parse_xml(*workbook, sheets, "xl/workbook.xml");
    std::string sheet_part = "xl/worksheets/sheet1.xml";
    if (const auto rels = zip_part(archive.get(), "xl/_rels/workbook.xml.rels"); rels && !sheets.first_id.empty()) {
        Relationships r;
        parse_xml(*rels, r, "xl/_rels/workbook.xml.rels");
        if (auto it = r.target_of.find(sheets.first_id); it != r.target_of.end()) sheet_part = part_name(it->second);
    }
    SharedStrings shared;
    if (const auto strings = zip_part(archive.get(), "xl/sharedStrings.xml"))
        parse_xml(*strings, shared, "xl/sharedStrings.xml");
    PercentStyles styles;
    if (const auto xml = zip_part(archive.get(), "xl/styles.xml")) parse_xml(*xml, styles, "xl/styles.xml");
    const std::optional<std::string> sheet_xml = zip_part(archive.get(), sheet_part);
    if (!sheet_xml) refuse("The workbook holds no worksheet");
    Worksheet sheet{shared.strings, styles.percent, {}};
    parse_xml(*sheet_xml, sheet, sheet_part);
    return std::move(sheet.sheet);
}

Sheet read_sheet(std::string_view bytes, SheetFormat format) {
    return format == SheetFormat::xlsx ? read_xlsx(bytes) : read_csv(bytes);
}

}  // namespace cq
