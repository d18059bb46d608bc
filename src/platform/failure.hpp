// Unexpected failures: violated internal assumptions, raised with panic() or
// ensure(), and anything else that escapes a thread. Each is written to the
// crash log and shown in the "Copperquill Fatal Error" box; then only the
// failing thread's work is abandoned (a request answers 500, a background
// thread started with reported_thread() ends, the main thread ends the process).
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
namespace cq {
using SourceLocation = std::source_location;
}
#else
namespace cq {
// The same, for compilers whose standard library cannot offer it (clang 14
// with libstdc++ 12, used for the fuzzing build).
struct SourceLocation {
    const char* file = "";
    unsigned line_no = 0, column_no = 0;
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            unsigned column = __builtin_COLUMN()) noexcept {
        return {file, line, column};
    }
    constexpr const char* file_name() const noexcept { return file; }
    constexpr unsigned line() const noexcept { return line_no; }
    constexpr unsigned column() const noexcept { return column_no; }
};
}  // namespace cq
#endif

namespace cq {

// A violated internal assumption and where in the source it was detected.
struct Panic : std::logic_error {
    SourceLocation where;
    Panic(const std::string& message, SourceLocation loc) : std::logic_error(message), where(loc) {}
};

[[noreturn]] void panic(const std::string& message, SourceLocation where = SourceLocation::current());

inline void ensure(bool condition, const char* message, SourceLocation where = SourceLocation::current()) {
    if (!condition) panic(message, where);
}

// "<file>:<line>:<column>"
std::string location_text(const SourceLocation& where);

// "Application panic: <message>\nAt: <location>"; an empty message reads
// "Unknown panic occurred".
std::string panic_report(std::string_view message, std::string_view location);

// The report for a caught failure (null: a failure that carries nothing).
// Only a Panic knows its location; others read "unknown location".
std::string failure_report(std::exception_ptr failure);

// The text of the fatal error box around a report.
std::string fatal_box_text(std::string_view report);

inline constexpr const char* kFatalErrorTitle = "Copperquill Fatal Error";

// Crash-log entry, then the modal "Copperquill Fatal Error" box. Never throws.
void report_failure(const std::string& report) noexcept;

// Replaces the default failure output (std::terminate's) with the report
// above; the process then ends with a non-zero code. Called first at start-up.
void install_failure_hook();

// Runs `fn`; a failure escaping it is reported and ends only the calling
// thread's work instead of the process.
template <class F>
void run_reported(F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        report_failure(failure_report(std::current_exception()));
    }
}

// A detached background thread whose failures are reported by run_reported.
template <class F>
void start_reported_thread(F fn) {
    std::thread([fn = std::move(fn)]() mutable { run_reported(fn); }).detach();
}

// A start-up error the program cannot go on from: crash-log line, then a modal
// box with `title`, then the process ends with exit code 1.
[[noreturn]] void fatal_startup_error(const std::string& title, const std::string& text);

}  // namespace cq
