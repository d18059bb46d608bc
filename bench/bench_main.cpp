// The benchmark: for generated stores of several sizes, each figure of the
// program next to a reference measured in the same run, as a ratio.
//
//   copperquill_bench [--sizes 1000,20000,100000] [--rounds 21] [--starts 5]
//                     [--wrk-seconds 10] [--load-size 20000] [--dir PATH]
//   copperquill_bench --write-only 1 --sizes 20000 --dir PATH
//     writes PATH/<size>/Copperquill/data.json for each size and measures
//     nothing (stores for the browser benchmark, bench/browser_bench.js)
//
// save    median POST /api/documents (new three-line invoice) / appending
//         and fsyncing as many bytes as the save added to the journal, in the
//         same folder; and / the median save of the first (smallest) size
// bytes   median bytes sent to storage per save (write_bytes, /proc/self/io)
// cancel  median POST /api/documents cancelling an old stored invoice (a
//         different one each round, from the first tenth of the store: it
//         changes totals, a party's books and the bill's balance) / the
//         median save of a new invoice of the same size
// start   launch of the program until its first answer / simdjson DOM parse
//         of the same store file
// list    GET /api/documents / the same server sending a precomputed body of
//         the same size
// memory  resident size of the program after loading / store file size
// load    wrk, 8 connections: POST /api/calculate (ten lines), GET
//         /api/overview, GET /style.css, at the --load-size store
//
//   copperquill_bench --reports-only 1 [--sizes ...] [--rounds 21]
//     the reports alone, through the in-process server, each next to a
//     reference in the same run:
//     empty   GSTR-1 and GSTR-3B of a month before the first document /
//             GET /api/profile (the smallest answer the server gives)
//     month   GSTR-1 of the newest full month built through the document
//             index / the same report built over every stored document
//             (the walk the index saves), the cost per document of the
//             month, and the answer of its first page of each table
//             (limit=50, as the screen asks)
//     scan    the empty month's GSTR-1 built over every stored document, the
//             cost the period's index takes away
//
//   copperquill_bench --fold-only 1 [--sizes ...] [--rounds 21]
//     saves beside the fold, through the in-process server, side by side:
//     normal   median save of a new invoice
//     first    the day's first save (the clock moved a day on): it sets the
//              journal aside for the fold that makes the day's backup
//     during   saves issued while a fold runs beside them
//     fold     how long the fold takes beside the saves, and the whole-store
//              write under the saves' lock it replaces (compact), with the
//              median save issued during that one
//     backups  bytes in backups/ after 15 days of saves (a day: saves, then
//              the day's fold), counting each file once / the store file
//   copperquill_bench --scan 201 [--scan-size 100000] [--products 20000]
//     the scan figures alone: a store of --scan-size documents and
//     --products products with barcodes, served in-process; --scan lookups
//     of random products' codes (GET /api/products/by-barcode), side by side
//     with the same server sending a precomputed body of the answer's size,
//     and with the lookups in a store of as many documents and 300 products.
//     With --write-only 1, --products sets the products of the stores
//     written (for the browser benchmark's scan, bench/browser_bench.js).
//
//   copperquill_bench --flood 500 [--flood-size 5000] [--page-tries 32]
//                     [--program PATH]
//     the flood figures alone: the program (or another build of it) over a
//     store of --flood-size documents, with --flood clients fetching the whole
//     document list over and over while a page client opens the page
//     --page-tries times (its files and small reads, each answered 200 within
//     10 s or not). Side by side in one run: the share of page openings and
//     of page requests answered, and the median opening, with the flood /
//     without it; the resident size after the flood (once it settled) /
//     before it, and the peak / before.
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <random>
#include <thread>

#include "api/http_server.hpp"
#include "api/test_server.hpp"
#include "books/store_upgrade.hpp"
#include "bench_tools.hpp"
#include "books/store_indexes.hpp"
#include "reports/gstr1.hpp"
#include "store/backups.hpp"
#include "store/document_index.hpp"
#include "store_generator.hpp"
#include "support/program.hpp"

using namespace cq;
using namespace cq::bench;
using cq::test::free_port;
namespace fs = std::filesystem;

namespace {

struct Options {
    std::vector<std::size_t> sizes = {1000, 20000, 100000};
    int rounds = 21;
    int starts = 5;
    int wrk_seconds = 10;
    std::size_t load_size = 20000;
    fs::path dir;
    bool write_only = false;
    bool reports_only = false;
    bool fold_only = false;
    int flood = 0;  // clients; 0: no flood run
    std::size_t flood_size = 5000;
    int page_tries = 32;
    std::string program = COPPERQUILL_BINARY;
    int scan = 0;  // lookups; 0: no scan run
    std::size_t scan_size = 100000;
    std::size_t products = 0;  // 0: the generator's 300 (the scan run: 20,000)
};

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--sizes") {
            o.sizes.clear();
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) o.sizes.push_back(std::stoul(item));
        } else if (key == "--rounds") {
            o.rounds = std::stoi(value);
        } else if (key == "--starts") {
            o.starts = std::stoi(value);
        } else if (key == "--wrk-seconds") {
            o.wrk_seconds = std::stoi(value);
        } else if (key == "--load-size") {
            o.load_size = std::stoul(value);
        } else if (key == "--write-only") {
            o.write_only = value == "1";
        } else if (key == "--fold-only") {
            o.fold_only = value == "1";
        } else if (key == "--reports-only") {
            o.reports_only = value == "1";
        } else if (key == "--dir") {
            o.dir = value;
        } else if (key == "--flood") {
            o.flood = std::stoi(value);
        } else if (key == "--flood-size") {
            o.flood_size = std::stoul(value);
        } else if (key == "--page-tries") {
            o.page_tries = std::stoi(value);
        } else if (key == "--program") {
            o.program = value;
        } else if (key == "--scan") {
            o.scan = std::stoi(value);
        } else if (key == "--scan-size") {
            o.scan_size = std::stoul(value);
        } else if (key == "--products") {
            o.products = std::stoul(value);
        } else {
            throw std::runtime_error("unknown option " + key);
        }
    }
    return o;
}

// The body the reference route sends: set before each list measurement.
std::string g_precomputed;
Response precomputed(const Request&) { return Response::json(200, g_precomputed); }

std::vector<Route> bench_routes() {
    std::vector<Route> routes(route_table().begin(), route_table().end());
    routes.push_back({"GET", "/bench/precomputed", Match::exact, &precomputed, Changes::nothing});
    return routes;
}

std::string machine_text(const fs::path& dir) {
    std::ifstream cpu("/proc/cpuinfo");
    std::string line, model;
    int cores = 0;
    while (std::getline(cpu, line)) {
        if (line.starts_with("model name") && model.empty()) model = line.substr(line.find(':') + 2);
        if (line.starts_with("processor")) ++cores;
    }
    std::ifstream mem("/proc/meminfo");
    std::string mem_line;
    std::getline(mem, mem_line);
    utsname u{};
    ::uname(&u);
    return model + ", " + std::to_string(cores) + " cores, " + mem_line.substr(mem_line.find_first_of("0123456789")) +
           " RAM, Linux " + u.release + ", store folder " + dir.string();
}

struct Figures {
    std::size_t documents = 0;
    double file_mb = 0, save_ms = 0, save_ref_ms = 0, save_bytes = 0, cancel_ms = 0, start_ms = 0, parse_ms = 0,
           list_ms = 0, list_ref_ms = 0, rss_mb = 0;
};

// Start-up and memory of the real program over the store file in `appdata`.
void measure_program(const fs::path& appdata, const fs::path& file, int starts, Figures& f) {
    std::vector<double> start, parse, rss;
    for (int i = 0; i < starts; ++i) {
        parse.push_back(simdjson_parse_ms(file));
        ProgramProcess program(appdata, free_port());
        const double ms = program.ms_until_answered("/api/profile", 120000);
        if (ms < 0) throw std::runtime_error("the program did not answer");
        start.push_back(ms);
        rss.push_back(static_cast<double>(program.resident_bytes()) / 1e6);
    }
    f.start_ms = median(start);
    f.parse_ms = median(parse);
    f.rss_mb = median(rss);
}

// Saves and lists through the in-process server, each next to its reference.
void measure_server(AppState& state, const AppData& data, int port, int rounds, Figures& f) {
    // The whole list of the largest store takes seconds to render on a busy machine.
    test::Connection conn(port, 300);
    const fs::path dir = state.store.file().parent_path();
    std::vector<double> save, save_ref, save_bytes, list, list_ref;
    // The day's first save writes the store whole (the daily backup): not a figure of the change.
    (void)conn.request("POST", "/api/documents", to_json(sample_invoice(data, 3, 999u)));
    for (int i = 0; i < rounds; ++i) {
        const std::string body = to_json(sample_invoice(data, 3, 1000u + static_cast<unsigned>(i)));
        test::HttpReply reply;
        const std::size_t journal_before = state.store.journal_size();
        const std::uint64_t bytes_before = storage_bytes_written();
        save.push_back(time_ms([&] { reply = conn.request("POST", "/api/documents", body); }));
        save_bytes.push_back(static_cast<double>(storage_bytes_written() - bytes_before));
        if (reply.status != 200) throw std::runtime_error("document save answered " + reply.body);
        const std::size_t journal_after = state.store.journal_size();
        const std::size_t appended = journal_after > journal_before ? journal_after - journal_before : 0;
        if (appended == 0)
            throw std::runtime_error("save " + std::to_string(i + 1) + " appended nothing to the journal (" +
                                     std::to_string(journal_before) + " then " + std::to_string(journal_after) +
                                     " bytes)");
        save_ref.push_back(append_fsync_ms(dir, appended));
    }
    std::vector<double> cancel;
    for (int i = 0; i < rounds; ++i) {
        const std::size_t stride =
            std::max<std::size_t>(data.documents.size() / 10 / static_cast<std::size_t>(rounds), 1);
        Document old = data.documents[static_cast<std::size_t>(i) * stride % data.documents.size()];
        if (old.status == "Cancelled" || old.doc_type != "sale_invoice") continue;
        old.status = "Cancelled";
        const std::string body = to_json(old);
        test::HttpReply reply;
        cancel.push_back(time_ms([&] { reply = conn.request("POST", "/api/documents", body); }));
        if (reply.status != 200) throw std::runtime_error("cancelling " + old.id + " answered " + reply.body);
    }
    if (cancel.empty()) throw std::runtime_error("no stored invoice to cancel");
    for (int i = 0; i < rounds; ++i) {
        test::HttpReply reply;
        list.push_back(time_ms([&] { reply = conn.request("GET", "/api/documents"); }));
        g_precomputed.assign(reply.body.size(), ' ');
        list_ref.push_back(time_ms([&] { reply = conn.request("GET", "/bench/precomputed"); }));
    }
    f.save_ms = median(save);
    f.save_ref_ms = median(save_ref);
    f.save_bytes = median(save_bytes);
    f.cancel_ms = median(cancel);
    f.list_ms = median(list);
    f.list_ref_ms = median(list_ref);
}

std::string spread_text(std::vector<double> xs) {
    std::sort(xs.begin(), xs.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.3f–%.3f", xs.front(), xs.back());
    return text;
}

// The reports' costs at one size, as a row of the reports table.
std::string measure_reports(AppState& state, const AppData& data, int port, int rounds) {
    test::Connection conn(port, 300);
    const std::string newest = data.documents.back().date;  // the generator writes them in date order
    // The newest month whose last day the store reaches, else the newest month.
    std::string month = newest.substr(0, 7);
    if (newest.substr(8) < "28" && data.documents.front().date.substr(0, 7) != month) {
        int y = std::stoi(newest.substr(0, 4)), m = std::stoi(newest.substr(5, 2)) - 1;
        if (m == 0) m = 12, --y;
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d", y, m);
        month = text;
    }
    const std::string empty_from = "2024-01-01", empty_to = "2024-01-31";
    auto get = [&](const std::string& target) {
        const test::HttpReply r = conn.request("GET", target);
        if (r.status != 200) throw std::runtime_error(target + " answered " + r.body);
    };
    std::vector<double> empty1, empty3b, profile, month_paged, month_indexed, month_scan, empty_scan;
    std::size_t month_docs = 0;
    for (const Document& d : data.documents)
        if (d.date.starts_with(month)) ++month_docs;
    for (int i = 0; i < rounds; ++i) {
        empty1.push_back(time_ms([&] { get("/api/reports/gstr1?from=" + empty_from + "&to=" + empty_to); }));
        empty3b.push_back(time_ms([&] { get("/api/reports/gstr3b?period=012024"); }));
        profile.push_back(time_ms([&] { get("/api/profile"); }));
    }
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year_of = std::stoi(month.substr(0, 4)), month_of = std::stoi(month.substr(5, 2));
    const bool leap = (year_of % 4 == 0 && year_of % 100 != 0) || year_of % 400 == 0;
    const int last_day = kMonthDays[month_of - 1] + (month_of == 2 && leap ? 1 : 0);
    const std::string from = month + "-01", to = month + "-" + std::to_string(last_day);
    const int month_rounds = std::max(3, rounds / 4);
    for (int i = 0; i < month_rounds; ++i) {
        month_paged.push_back(time_ms([&] { get("/api/reports/gstr1?from=" + from + "&to=" + to + "&limit=50"); }));
        state.store.read_indexed<DocumentIndex>([&](const AppData& d, const DocumentIndex& index) {
            month_indexed.push_back(time_ms([&] { (void)build_gstr1(d, from, to, &index); }));
            month_scan.push_back(time_ms([&] { (void)build_gstr1(d, from, to); }));
            empty_scan.push_back(time_ms([&] { (void)build_gstr1(d, empty_from, empty_to); }));
        });
    }
    char row[768];
    std::snprintf(row, sizeof row,
                  "| %zu | %.3f (%s) | %.3f (%s) | %.3f | **%.2f** | %.2f | %zu | %.1f | %.1f | **%.2f** | %.1f (%s) | "
                  "%.2f |\n",
                  data.documents.size(), median(empty1), spread_text(empty1).c_str(), median(empty3b),
                  spread_text(empty3b).c_str(), median(profile), median(empty1) / median(profile), median(empty_scan),
                  month_docs, median(month_indexed), median(month_scan), median(month_indexed) / median(month_scan),
                  median(month_paged), spread_text(month_paged).c_str(),
                  median(month_indexed) * 1000.0 / static_cast<double>(std::max<std::size_t>(month_docs, 1)));
    return row;
}

// Bytes of the regular files under `dir`, each file (inode) counted once.
double bytes_on_disk(const fs::path& dir) {
    std::set<std::pair<std::uintmax_t, std::uintmax_t>> seen;
    double total = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        struct stat st {};
        if (::stat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (seen.insert({st.st_dev, st.st_ino}).second) total += static_cast<double>(st.st_size);
    }
    return total;
}

// Saves beside the fold at one size, as a row of the fold table.
std::string measure_fold(AppState& state, const AppData& data, int port, int rounds) {
    // A kept connection closes after a few idle seconds (a long fold waited for): then a new one.
    auto conn = std::make_unique<test::Connection>(port, 300);
    Store& store = state.store;
    const auto start_clock = std::chrono::system_clock::now();
    int day = 0;
    store.set_clock([&] { return start_clock + std::chrono::hours(24) * day; });
    unsigned serial = 5000;
    auto save = [&] {
        const std::string body = to_json(sample_invoice(data, 3, serial++));
        test::HttpReply reply;
        double ms = 0;
        try {
            ms = time_ms([&] { reply = conn->request("POST", "/api/documents", body); });
        } catch (const std::exception&) {
            conn = std::make_unique<test::Connection>(port, 300);
            ms = time_ms([&] { reply = conn->request("POST", "/api/documents", body); });
        }
        if (reply.status != 200) throw std::runtime_error("save answered " + reply.body);
        return ms;
    };
    (void)save();  // the first day's backup
    if (!store.wait_for_fold(std::chrono::minutes(10))) throw std::runtime_error("the fold did not end");
    std::vector<double> normal, first, during, fold_ms, compact_ms, during_compact;
    for (int i = 0; i < rounds; ++i) normal.push_back(save());
    const int days = std::max(3, std::min(rounds, 15));
    for (int d = 0; d < days; ++d) {
        for (int i = 0; i < 3; ++i) (void)save();
        ++day;
        const auto fold_started = std::chrono::steady_clock::now();
        first.push_back(save());
        // Saves while the day's fold runs beside them.
        while (!store.wait_for_fold(std::chrono::milliseconds(0))) during.push_back(save());
        fold_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - fold_started).count());
    }
    const double store_bytes = static_cast<double>(fs::file_size(store.file()));
    const double backup_bytes = bytes_on_disk(backup_folder(store.file()));
    // The whole write under the saves' lock that the fold replaces, with saves issued during it.
    for (int r = 0; r < 3; ++r) {
        for (int i = 0; i < 3; ++i) (void)save();
        std::atomic<bool> compacting{true};
        std::thread whole([&] {
            compact_ms.push_back(time_ms([&] { (void)store.compact(); }));
            compacting = false;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        while (compacting) during_compact.push_back(save());
        whole.join();
    }
    if (during.empty()) during.push_back(NAN);
    if (during_compact.empty()) during_compact.push_back(NAN);
    char row[768];
    std::snprintf(row, sizeof row,
                  "| %zu | %.2f (%s) | %.2f (%s) | **%.2f** | %.2f (%s) n=%zu | **%.2f** | %.0f | %.0f | %.2f (n=%zu) "
                  "| **%.2f** | %.1f | %.1f | **%.2f** |\n",
                  data.documents.size(), median(normal), spread_text(normal).c_str(), median(first),
                  spread_text(first).c_str(), median(first) / median(normal), median(during),
                  spread_text(during).c_str(), during.size(), median(during) / median(normal), median(fold_ms),
                  median(compact_ms), median(during_compact), during_compact.size(),
                  median(during_compact) / median(normal), store_bytes / 1e6, backup_bytes / 1e6,
                  backup_bytes / store_bytes);
    return row;
}

// The load figures as a table of their own, printed after the size table.
std::string run_load(int port, const AppData& data, int seconds, const fs::path& dir) {
    const std::string calc = to_json(sample_invoice(data, 10, 7));
    struct Target {
        const char *method, *path;
        std::string body;
    };
    const Target targets[] = {
        {"POST", "/api/calculate", calc}, {"GET", "/api/overview", ""}, {"GET", "/style.css", ""}};
    char line[200];
    std::snprintf(line, sizeof line,
                  "\n| load (%zu documents, wrk 8 connections, %d s) | requests/s | errors |\n|---|---:|---:|\n",
                  data.documents.size(), seconds);
    std::string table = line;
    for (const Target& t : targets) {
        const WrkResult r = run_wrk(port, t.method, t.path, t.body, seconds, dir);
        std::snprintf(line, sizeof line, "| %s %s | %.0f | %ld |\n", t.method, t.path, r.requests_per_second, r.errors);
        table += line;
    }
    return table;
}

// What the page asks for when it opens: its files, then its first small reads.
const char* const kPageOpening[] = {
    "/",
    "/style.css",
    "/js/main.js",
    "/js/api.js",
    "/assets/fontawesome/css/all.min.css",
    "/assets/noto-sans/noto-sans-latin-wght-normal.woff2",
    "/api/profile",
    "/api/companies",
    "/api/store/status",
    "/api/overview",
    "/api/documents?limit=10&sort=newest",
};
constexpr int kPatienceMs = 10000;  // how long the page waits for one answer

struct PageFigures {
    int openings = 0, openings_answered = 0, requests = 0, requests_answered = 0;
    std::vector<double> opening_ms;  // of the openings answered whole
};

// `tries` page openings, one after the other, each on a connection of its own.
PageFigures open_page(int port, int tries, std::chrono::milliseconds pause) {
    PageFigures f;
    for (int i = 0; i < tries; ++i) {
        DiscardingClient page(port);
        const auto start = Clock::now();
        bool whole = true;
        for (const char* target : kPageOpening) {
            const bool answered = page.get(target, kPatienceMs) == 200;
            ++f.requests;
            f.requests_answered += answered ? 1 : 0;
            whole = whole && answered;
        }
        ++f.openings;
        if (whole) {
            ++f.openings_answered;
            f.opening_ms.push_back(ms_since(start));
        }
        std::this_thread::sleep_for(pause);
    }
    return f;
}

// The resident size once it stops moving: sampled every 250 ms until eight
// samples in a row lie within 1 MB of each other (at most a minute).
std::size_t settled_resident(const ProgramProcess& program) {
    std::vector<std::size_t> samples;
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < give_up) {
        samples.push_back(program.resident_bytes());
        if (samples.size() >= 8) {
            const auto [low, high] = std::minmax_element(samples.end() - 8, samples.end());
            if (*high - *low < (std::size_t{1} << 20)) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return samples.back();
}

void run_flood(const Options& opt, const fs::path& root) {
    const fs::path appdata = root / "flood";
    const fs::path file = appdata / "Copperquill" / "data.json";
    {
        Store store(file, generate_store(opt.flood_size));
        if (auto err = store.save()) throw std::runtime_error("cannot write the store: " + *err);
    }
    const int port = free_port();
    ProgramProcess program(appdata, port, opt.program);
    if (program.ms_until_answered("/api/profile", 120000) < 0) throw std::runtime_error("the program did not answer");

    // Without the flood: the page, then the resident size it leaves.
    const PageFigures calm = open_page(port, opt.page_tries, std::chrono::milliseconds(50));
    std::atomic<std::size_t> list_bytes{0};
    {
        DiscardingClient probe(port);
        if (probe.get("/api/profile", kPatienceMs) != 200) throw std::runtime_error("the program stopped answering");
    }
    const std::size_t before = settled_resident(program);

    std::atomic<bool> stop{false};
    std::atomic<long> lists{0}, busy{0}, failed{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < opt.flood; ++i)
        flood.emplace_back([&] {
            DiscardingClient client(port);
            while (!stop) {
                std::size_t bytes = 0;
                const int status = client.get("/api/documents", 120000, &bytes);
                if (status == 200) {
                    ++lists;
                    list_bytes = bytes;
                    continue;
                }
                ++(status == 503 ? busy : failed);
                // Told to come back, or cut off: again after a moment.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(3));  // every flood client has a request in
    const PageFigures flooded = open_page(port, opt.page_tries, std::chrono::milliseconds(250));
    stop = true;
    for (std::thread& t : flood) t.join();
    const std::size_t after = settled_resident(program);
    const std::size_t peak = program.peak_resident_bytes();

    auto share = [](int part, int whole) { return whole > 0 ? static_cast<double>(part) / whole : 0.0; };
    std::printf(
        "| documents | list MB | flood clients | lists answered | 503 | failed | page openings answered, calm "
        "| flooded | **share flooded** | page requests answered, flooded | **share** | opening ms calm "
        "| flooded | **flooded / calm** |\n"
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    const double calm_ms = median(calm.opening_ms), flooded_ms = median(flooded.opening_ms);
    std::printf(
        "| %zu | %.1f | %d | %ld | %ld | %ld | %d/%d | %d/%d | **%.2f** | %d/%d | **%.2f** | %.1f | %.1f | "
        "**%.2f** |\n\n",
        opt.flood_size, static_cast<double>(list_bytes.load()) / 1e6, opt.flood, lists.load(), busy.load(),
        failed.load(), calm.openings_answered, calm.openings, flooded.openings_answered, flooded.openings,
        share(flooded.openings_answered, flooded.openings), flooded.requests_answered, flooded.requests,
        share(flooded.requests_answered, flooded.requests), calm_ms, flooded_ms,
        calm_ms > 0 ? flooded_ms / calm_ms : 0.0);
    std::printf(
        "| RSS before MB | peak MB | after MB | **after / before** (<=2) | peak / before |\n"
        "|---:|---:|---:|---:|---:|\n"
        "| %.0f | %.0f | %.0f | **%.2f** | %.2f |\n",
        static_cast<double>(before) / 1e6, static_cast<double>(peak) / 1e6, static_cast<double>(after) / 1e6,
        static_cast<double>(after) / static_cast<double>(before),
        static_cast<double>(peak) / static_cast<double>(before));
    std::fflush(stdout);
}

}  // namespace

// The median lookup of random generated products' codes in a store of
// `documents` documents and `products` products, in-process, and the median
// of the same server sending a precomputed body of the answer's size.
std::pair<double, double> measure_scans(const fs::path& root, std::size_t documents, std::size_t products, int rounds) {
    const fs::path file = root / ("scan-" + std::to_string(products)) / "Copperquill" / "data.json";
    AppState state(file, generate_store(documents, 42, products));
    plug_store_indexes(state.store);
    UpdaterStatus updater{release_update_key()};
    Context ctx{state, updater};
    HttpServer server;
    if (auto err = server.bind(0)) throw std::runtime_error("bind: " + *err);
    const std::vector<Route> routes = bench_routes();
    std::thread serving([&] { server.run(ctx, routes); });
    std::vector<double> lookup, reference;
    try {
        test::Connection conn(server.port(), 60);
        std::mt19937 rng(7);
        for (int i = 0; i < rounds; ++i) {
            const std::string code = product_barcode(rng() % products);
            test::HttpReply reply;
            lookup.push_back(time_ms([&] { reply = conn.request("GET", "/api/products/by-barcode?code=" + code); }));
            if (reply.status != 200) throw std::runtime_error("the lookup of " + code + " answered " + reply.body);
            g_precomputed.assign(reply.body.size(), ' ');
            reference.push_back(time_ms([&] { reply = conn.request("GET", "/bench/precomputed"); }));
        }
    } catch (...) {
        server.stop();
        serving.join();
        throw;
    }
    server.stop();
    serving.join();
    fs::remove_all(file.parent_path().parent_path());
    return {median(lookup), median(reference)};
}

void run_scan(const Options& opt, const fs::path& root) {
    const std::size_t products = opt.products ? opt.products : 20000;
    const auto [many, reference] = measure_scans(root, opt.scan_size, products, opt.scan);
    const double few = measure_scans(root, opt.scan_size, 300, opt.scan).first;
    std::printf(
        "| documents | products | lookup ms | precomputed ms | **lookup / precomputed** | lookup ms at 300 products "
        "| **lookup / at 300 products** | **lookup / 50 ms** |\n|---:|---:|---:|---:|---:|---:|---:|---:|\n"
        "| %zu | %zu | %.2f | %.2f | **%.2f** | %.2f | **%.2f** | **%.3f** |\n",
        opt.scan_size, products, many, reference, many / reference, few, many / few, many / 50.0);
}

int main(int argc, char** argv) try {
    const Options opt = parse_options(argc, argv);
    if (opt.write_only && opt.dir.empty()) throw std::runtime_error("--write-only needs --dir");
    const fs::path root =
        opt.dir.empty() ? fs::temp_directory_path() / ("cq-bench-" + std::to_string(::getpid())) : opt.dir;
    std::printf("Machine: %s\n\n", machine_text(root).c_str());
    if (opt.flood > 0) {
        run_flood(opt, root);
        if (opt.dir.empty()) fs::remove_all(root);
        return 0;
    }
    if (opt.scan > 0) {
        run_scan(opt, root);
        if (opt.dir.empty()) fs::remove_all(root);
        return 0;
    }
    if (opt.fold_only)
        std::printf(
            "| documents | save ms (spread) | day's first save ms (spread) | **first / save** | save during a fold "
            "ms (spread) | **during / save** | fold beside the saves ms | whole write under the lock ms | save "
            "during that ms | **during whole write / save** | store MB | backups MB after the days | **backups / "
            "store** |\n"
            "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    else if (opt.reports_only)
        std::printf(
            "| documents | empty-month GSTR-1 ms (spread) | empty-month GSTR-3B ms (spread) | GET /api/profile ms | "
            "**empty GSTR-1 / profile** | empty month over every document ms | documents in the month | month GSTR-1 "
            "by the index ms | month over every document ms | **index / every document** | month GSTR-1 first page "
            "ms (spread) | µs per document of the month |\n"
            "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    else if (!opt.write_only)
        std::printf(
            "| documents | file MB | save ms | append+fsync ms | **save / append** (<=5) | **save / first size** (<=3 "
            "at 100,000) | KB written per save (<=1024) | cancel ms | cancel / save | start ms | simdjson ms | **start "
            "ratio** (<=1) | list ms "
            "| precomputed ms | **list ratio** (<=1.5) | RSS MB | **memory ratio** (<=1.5) |\n"
            "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    std::fflush(stdout);
    const std::vector<Route> routes = bench_routes();
    std::string load_table;
    double first_save_ms = 0;
    for (std::size_t size : opt.sizes) {
        const fs::path appdata = root / std::to_string(size);
        const fs::path file = appdata / "Copperquill" / "data.json";
        const AppData data = opt.products ? generate_store(size, 42, opt.products) : generate_store(size);
        {
            Store store(file, data);
            if (auto err = store.save()) throw std::runtime_error("cannot write the store: " + *err);
        }
        if (opt.write_only) {
            std::printf("%s\n", file.c_str());
            continue;
        }
        Figures f;
        f.documents = size;
        f.file_mb = static_cast<double>(fs::file_size(file)) / 1e6;
        if (!opt.reports_only && !opt.fold_only) measure_program(appdata, file, opt.starts, f);

        JournalLoad journal;
        AppState state(file, load_store(file, {}, nullptr, nullptr, &journal, upgrade_store));
        plug_store_indexes(state.store);
        state.store.set_upgrade(upgrade_store);
        state.store.use_journal(journal);
        UpdaterStatus updater{release_update_key()};
        Context ctx{state, updater};
        HttpServer server;
        if (auto err = server.bind(0)) throw std::runtime_error("bind: " + *err);
        test::remember_token(server.port(), server.access_token());  // as a program other than a browser sends it
        std::thread serving([&] { server.run(ctx, routes); });
        try {
            if (opt.reports_only || opt.fold_only) {
                std::printf("%s", (opt.fold_only ? measure_fold(state, data, server.port(), opt.rounds)
                                                 : measure_reports(state, data, server.port(), opt.rounds))
                                      .c_str());
                std::fflush(stdout);
                server.stop();
                serving.join();
                fs::remove_all(appdata);
                continue;
            }
            measure_server(state, data, server.port(), opt.rounds, f);
        } catch (...) {
            server.stop();
            serving.join();
            throw;
        }
        if (first_save_ms == 0) first_save_ms = f.save_ms;
        std::printf(
            "| %zu | %.1f | %.1f | %.1f | **%.2f** | **%.2f** | %.1f | %.1f | %.2f | %.0f | %.1f | **%.2f** | %.1f | "
            "%.1f | **%.2f** | %.0f | **%.2f** |\n",
            f.documents, f.file_mb, f.save_ms, f.save_ref_ms, f.save_ms / f.save_ref_ms, f.save_ms / first_save_ms,
            f.save_bytes / 1024.0, f.cancel_ms, f.cancel_ms / f.save_ms, f.start_ms, f.parse_ms,
            f.start_ms / f.parse_ms, f.list_ms, f.list_ref_ms, f.list_ms / f.list_ref_ms, f.rss_mb,
            f.rss_mb / f.file_mb);
        std::fflush(stdout);
        if (opt.wrk_seconds > 0 && (size == opt.load_size || opt.sizes.size() == 1))
            load_table = run_load(server.port(), data, opt.wrk_seconds, appdata);
        server.stop();
        serving.join();
        fs::remove_all(appdata);
    }
    std::printf("%s", load_table.c_str());
    if (opt.dir.empty()) fs::remove_all(root);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
}
