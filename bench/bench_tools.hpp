// Measuring helpers for the benchmark: clocks, medians, the reference
// operations the program is compared with, and the program as a process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/program.hpp"

namespace cq::bench {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start);
double median(std::vector<double> values);

// Milliseconds of one call of `fn`.
double time_ms(const std::function<void()>& fn);

// Writes `size` bytes to "<dir>/bench.tmp", fsyncs it and renames it over
// "<dir>/bench.dat": what any save of a file that size costs at least.
double write_fsync_rename_ms(const std::filesystem::path& dir, std::size_t size);

// Appends `size` bytes to "<dir>/bench.log" and fsyncs it: what a journal
// append of that size costs at least.
double append_fsync_ms(const std::filesystem::path& dir, std::size_t size);

// Bytes this process has caused to be sent to storage (write_bytes of /proc/self/io).
std::uint64_t storage_bytes_written();

// A simdjson DOM parse of the file, reading it included.
double simdjson_parse_ms(const std::filesystem::path& file);

// The program started headless on `port` with APPDATA and LOCALAPPDATA at
// `appdata` (`binary`: another build of it); killed when this goes away.
class ProgramProcess {
public:
    ProgramProcess(const std::filesystem::path& appdata, int port, const std::string& binary = COPPERQUILL_BINARY);

    // Milliseconds from the launch until a GET of `target` was answered 200
    // (negative when it never was within `timeout_ms`).
    double ms_until_answered(const std::string& target, int timeout_ms);
    // Resident set size in bytes (VmRSS), and its peak so far (VmHWM).
    std::size_t resident_bytes() const;
    std::size_t peak_resident_bytes() const;

private:
    int port_;
    Clock::time_point launched_;  // before the program: set first
    test::Program program_;
};

// A keep-alive HTTP/1.1 client that reads answers and drops their bodies
// as they come (a flood of large answers costs the benchmark no memory).
// It reconnects after an answer that closes the connection or a failure.
class DiscardingClient {
public:
    explicit DiscardingClient(int port) : port_(port) {}
    ~DiscardingClient() { disconnect(); }
    DiscardingClient(const DiscardingClient&) = delete;
    DiscardingClient& operator=(const DiscardingClient&) = delete;

    // One GET: the status, or 0 when no whole answer came within
    // `timeout_ms`; `body_bytes` gets the body's length.
    int get(const std::string& target, int timeout_ms, std::size_t* body_bytes = nullptr);

private:
    bool connect_now();
    void disconnect();
    // Reads what is there into buf_ (waits until `deadline`); false on a failure or a close.
    bool fill(Clock::time_point deadline);

    int port_;
    int fd_ = -1;
    std::string buf_;
};

struct WrkResult {
    double requests_per_second = 0;
    long errors = 0;  // socket errors and non-2xx answers
    std::string summary;
};

// wrk with 8 connections for `seconds` on one request.
WrkResult run_wrk(int port, const std::string& method, const std::string& target, const std::string& body, int seconds,
                  const std::filesystem::path& work_dir);

}  // namespace cq::bench
