#include "platform/failure.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/crash_log.hpp"
#include "platform/platform.hpp"

namespace cq {

namespace {

constexpr int kFailureExitCode = 70;  // EX_SOFTWARE

void on_terminate() noexcept {
    // A failure inside the report itself must not loop back here.
    static thread_local bool reporting = false;
    if (!reporting) {
        reporting = true;
        report_failure(failure_report(std::current_exception()));
    }
    std::fflush(nullptr);
    std::_Exit(kFailureExitCode);
}

}  // namespace

void panic(const std::string& message, SourceLocation where) { throw Panic(message, where); }

std::string location_text(const SourceLocation& where) {
    return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" + std::to_string(where.column());
}

std::string panic_report(std::string_view message, std::string_view location) {
    std::string text = "Application panic: ";
    text += message.empty() ? std::string_view("Unknown panic occurred") : message;
    text += "\nAt: ";
    text += location;
    return text;
}

std::string failure_report(std::exception_ptr failure) {
    constexpr std::string_view unknown = "unknown location";
    if (!failure) return panic_report("", unknown);
    try {
        std::rethrow_exception(failure);
    } catch (const Panic& p) {
        return panic_report(p.what(), location_text(p.where));
    } catch (const std::exception& e) {
        return panic_report(e.what(), unknown);
    } catch (...) {
        return panic_report("", unknown);
    }
}

std::string fatal_box_text(std::string_view report) {
    std::string text = "Copperquill encountered an unexpected error:\n\n";
    text += report;
    text += "\n\nLog saved to: %LOCALAPPDATA%\\Copperquill\\crash.log";
    return text;
}

void report_failure(const std::string& report) noexcept {
    write_crash_log(report);
    try {
        platform::message_box(kFatalErrorTitle, fatal_box_text(report), platform::BoxButtons::ok);
    } catch (...) {
        // The box is best effort; the log entry is already written.
    }
}

void install_failure_hook() { std::set_terminate(on_terminate); }

void fatal_startup_error(const std::string& title, const std::string& text) {
    write_crash_log(text);
    try {
        platform::message_box(title, text, platform::BoxButtons::ok);
    } catch (...) {}
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace cq
