// Build-time generator for the built-in front-end files.
//
//   embed_assets <out.cpp> <root> <resources.list>
//
// The list has one line per served file (blank and '#' lines skipped):
//   <url path> <content type> <page|image> <file>[,<file>...]
// The content type may contain spaces: the first field is the path, the last
// two the kind and the files, and everything between is the type.
//
// Writes a C++ source defining cq::generated::kAssets: one entry per URL path,
// its bytes the listed files (relative to <root>) concatenated in order. Entries
// with the same file list share one copy of the bytes. The bytes are written as
// string literals with octal escapes, which compilers digest far faster than
// brace lists of numbers.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> split_commas(const std::string& s) {
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, ',')) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

void write_literal(std::ostream& out, const std::string& bytes) {
    std::string line;
    int column = 0;
    out << "    \"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
            ++column;
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out << esc;
            column += 4;
        }
        if (column >= 96) {
            out << "\"\n    \"";
            column = 0;
        }
    }
    out << "\"";
}

std::string quoted(const std::string& s) {
    std::ostringstream out;
    write_literal(out, s);
    std::string text = out.str();
    return text.substr(4);  // drop the indentation
}

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

struct Entry {
    std::string path, type, kind, files;
};

Entry parse_line(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 4 || (w[w.size() - 2] != "page" && w[w.size() - 2] != "image"))
        throw std::runtime_error("cannot read the line: " + line);
    Entry e{w.front(), "", w[w.size() - 2], w.back()};
    for (std::size_t i = 1; i + 2 < w.size(); ++i) e.type += (i > 1 ? " " : "") + w[i];
    return e;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: embed_assets <out.cpp> <root> <resources.list>\n";
        return 2;
    }
    try {
        const std::string out_path = argv[1], root = argv[2];
        std::ifstream list(argv[3]);
        if (!list) throw std::runtime_error(std::string("cannot read ") + argv[3]);
        std::map<std::string, int> blob_of_files;  // file list -> blob index
        std::vector<std::string> blobs;
        std::ostringstream table;
        int count = 0;
        for (std::string line; std::getline(list, line);) {
            line = trim(line);
            if (line.empty() || line[0] == '#') continue;
            const auto [path, type, kind, files] = parse_line(line);
            auto [it, added] = blob_of_files.emplace(files, static_cast<int>(blobs.size()));
            if (added) {
                std::string bytes;
                for (const auto& f : split_commas(files)) bytes += read_file(root + "/" + f);
                blobs.push_back(std::move(bytes));
            }
            table << "    {" << quoted(path) << ", " << quoted(type) << ", AssetKind::" << kind << ", {blob"
                  << it->second << ", " << blobs[it->second].size() << "}},\n";
            ++count;
        }
        std::ofstream out(out_path, std::ios::binary | std::ios::trunc);
        out << "// Generated from web/resources.list by embed_assets; do not edit.\n"
               "#include \"api/asset_data.hpp\"\n\nnamespace cq::generated {\nnamespace {\n";
        for (std::size_t b = 0; b < blobs.size(); ++b) {
            out << "const char blob" << b << "[] =\n";
            write_literal(out, blobs[b]);
            out << ";\n";
        }
        out << "}  // namespace\n\nextern const Asset kAssets[] = {\n" << table.str();
        if (count == 0) out << "    {\"\", \"\", AssetKind::page, {}},\n";
        out << "};\nextern const std::size_t kAssetCount = " << count << ";\n\n}  // namespace cq::generated\n";
        if (!out) throw std::runtime_error("cannot write " + out_path);
    } catch (const std::exception& e) {
        std::cerr << "embed_assets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
