// The master import's benchmark: a sheet of --rows products (and as many
// customers), as CSV and as a workbook, previewed and imported, each figure
// beside a reference measured in the same run, as a ratio.
//
//   copperquill_import_bench [--rows 10000] [--rounds 5]
//
// read     the sheet's bytes into rows / libcsv's bare pass over the same bytes
// preview  reading plus the preview of every row / the bare pass
// import   preview, the copy kept for "Undo import", the write and the save /
//          writing the whole resulting store once as JSON to a file
// Absolute medians are printed beside the ratios (the import's aims: the
// preview of 10,000 rows within 2 s, their import within 5 s).
#include <csv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "books/master_import.hpp"
#include "reports/sheet_read.hpp"
#include "reports/spreadsheet.hpp"
#include "store/json_write.hpp"

using namespace cq;
namespace fs = std::filesystem;

namespace {

double median_ms(int rounds, const std::function<void()>& setup, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        setup();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

Table product_sheet(std::size_t rows) {
    Table t;
    t.sheet = "Items";
    t.columns = {{"Item Name"},
                 {"HSN"},
                 {"Unit"},
                 {"GST %", ColumnKind::rate},
                 {"Sale Price", ColumnKind::money},
                 {"Opening Qty", ColumnKind::quantity},
                 {"Opening Value", ColumnKind::money},
                 {"Barcode"}};
    const char* units[] = {"Nos", "Kgs", "Box", "Ltr"};
    const double rates[] = {0, 5, 12, 18, 28};
    for (std::size_t i = 0; i < rows; ++i)
        t.add_row({"Item " + std::to_string(i), std::to_string(8400 + i % 90), std::string(units[i % 4]), rates[i % 5],
                   10.0 + static_cast<double>(i % 997), static_cast<double>(i % 50), static_cast<double>(i % 50) * 7.5,
                   "89" + std::to_string(10000000000 + i)});
    return t;
}

Table customer_sheet(std::size_t rows) {
    Table t;
    t.sheet = "Customers";
    t.columns = {{"Customer Name"}, {"GSTIN"}, {"State"}, {"Mobile"}, {"Opening Balance", ColumnKind::money}};
    for (std::size_t i = 0; i < rows; ++i)
        t.add_row({"Customer " + std::to_string(i), std::string(i % 3 == 0 ? "27AAPFU0939F1ZV" : ""),
                   std::string(i % 3 == 0 ? "" : "Gujarat"), "98" + std::to_string(20000000 + i),
                   static_cast<double>(i % 1000)});
    // The GSTINs repeat: only the first row keeps one.
    for (std::size_t i = 3; i < rows; i += 3) t.rows[i][1] = std::string{};
    return t;
}

void bare_csv_pass(const std::string& bytes) {
    csv_parser p;
    csv_init(&p, 0);
    std::size_t fields = 0;
    csv_parse(
        &p, bytes.data(), bytes.size(), [](void*, std::size_t, void* n) { ++*static_cast<std::size_t*>(n); },
        [](int, void*) {}, &fields);
    csv_fini(
        &p, [](void*, std::size_t, void*) {}, [](int, void*) {}, nullptr);
    csv_free(&p);
    if (fields == 0) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t rows = 10000;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--rows") rows = std::stoul(argv[i + 1]);
        else if (key == "--rounds") rounds = std::stoi(argv[i + 1]);
    }
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() / ("cq-import-bench-" + std::to_string(rd()));
    fs::create_directories(dir);

    std::printf("%zu rows, median of %d rounds\n\n", rows, rounds);
    std::printf("%-22s %10s %10s %9s   %s\n", "figure", "ms", "ref ms", "ratio", "reference");
    for (MasterKind kind : {MasterKind::products, MasterKind::customers}) {
        const Table table = kind == MasterKind::products ? product_sheet(rows) : customer_sheet(rows);
        const std::string csv = to_csv(table);
        const std::string xlsx = to_xlsx(std::span<const Table>(&table, 1));
        const double bare = median_ms(
            rounds, [] {}, [&] { bare_csv_pass(csv); });
        ImportOptions o;
        o.kind = kind;
        for (SheetFormat format : {SheetFormat::csv, SheetFormat::xlsx}) {
            const std::string& bytes = format == SheetFormat::csv ? csv : xlsx;
            const std::string name =
                std::string(master_kind_name(kind)) + (format == SheetFormat::csv ? " csv" : " xlsx");
            const double read = median_ms(
                rounds, [] {}, [&] { (void)read_sheet(bytes, format); });
            const AppData empty = new_store();
            const double preview = median_ms(
                rounds, [] {},
                [&] {
                    const ImportPreview p = preview_import(empty, read_sheet(bytes, format), o);
                    if (p.to_add != rows) std::abort();
                });
            std::unique_ptr<Store> store;
            int n = 0;
            const double import = median_ms(
                rounds,
                [&] {
                    const fs::path at = dir / (std::to_string(++n));
                    fs::create_directories(at);
                    store = std::make_unique<Store>(at / "data.json", new_store());
                },
                [&] { (void)import_masters(*store, read_sheet(bytes, format), o); });
            const std::string whole = store->read([](const AppData& d) { return to_json(d, {.indent = true}); });
            const double write_whole = median_ms(
                rounds, [] {},
                [&] {
                    std::ofstream out(dir / "whole.json", std::ios::binary | std::ios::trunc);
                    out << store->read([](const AppData& d) { return to_json(d, {.indent = true}); });
                });
            std::printf("%-22s %10.1f %10.1f %9.1f   libcsv bare pass\n", ("read " + name).c_str(), read, bare,
                        read / bare);
            std::printf("%-22s %10.1f %10.1f %9.1f   libcsv bare pass\n", ("preview " + name).c_str(), preview, bare,
                        preview / bare);
            std::printf("%-22s %10.1f %10.1f %9.1f   writing the store whole (%zu KB)\n", ("import " + name).c_str(),
                        import, write_whole, import / write_whole, whole.size() / 1024);
        }
    }
    fs::remove_all(dir);
    return 0;
}
