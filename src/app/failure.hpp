// Unexpected failures: violated internal assumptions, raised with panic() or
// ensure(), and anything else that escapes a thread. Each is written to the
// crash log and shown in the "Copperquill Fatal Error" box; then only the
// failing thread's work is abandoned (a request answers 500, a background
// thread started with reported_thread() ends, the main thread ends the process).
#pragma once

#include <exception>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace cq {

// A violated internal assumption and where in the source it was detected.
struct Panic : std::logic_error {
    std::source_location where;
    Panic(const std::string& message, std::source_location loc)
        : std::logic_error(message), where(loc) {}
};

[[noreturn]] void panic(const std::string& message,
                        std::source_location where = std::source_location::current());

inline void ensure(bool condition, const char* message,
                   std::source_location where = std::source_location::current()) {
    if (!condition) panic(message, where);
}

// "<file>:<line>:<column>"
std::string location_text(const std::source_location& where);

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
